/*
 * Turns the feed's version texts into numbers and rejects with ReplyError whatever does not fit.
 * Every windows element is checked, so one bad version fails the whole feed even if a later one is
 * good.
 */
#include "maker/update_feed.h"

#include "router/errors.h"
#include "router/xml_reply.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

double version_number(const QString& text)
{
    // No sign, exponent or bare point gets through: "-1", "1e3", "1." and ".5" all fail, so the
    // result is never negative.
    static const QRegularExpression decimal(
        QStringLiteral("^[ \\t\\r\\n]*([0-9]+(?:\\.[0-9]+)?)[ \\t\\r\\n]*$"));
    const QRegularExpressionMatch match = decimal.match(text);
    bool ok = false;
    const double number = match.hasMatch() ? match.captured(1).toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(number))
        throw ReplyError("update feed: version '" + text.simplified().left(40).toStdString() +
                         "' is not a decimal number");
    return number;
}

double offered_version(const QByteArray& feed,
                       const std::function<void(const QString&)>& on_version_text)
{
    const pugi::xml_document doc = parse_xml_bytes(feed);
    const pugi::xml_node root = doc.document_element();
    // Without this check such a feed would yield 0.0 and pass for one that offers nothing newer.
    if (!root.child("windows"))
        throw ReplyError("update feed: the root has no windows element");

    double offered = 0.0;
    for (const pugi::xml_node windows : root.children("windows")) {
        const pugi::xml_node version = windows.child("version");
        if (!version)
            throw ReplyError("update feed: a windows element has no version");
        const std::optional<QString> text = element_text(version);
        if (!text)
            throw ReplyError("update feed: a version has no text");
        if (on_version_text)
            on_version_text(*text);
        // A later element replaces an earlier one even when it is lower: 2.0 followed by 1.5
        // offers 1.5.
        offered = version_number(*text);
    }
    return offered;
}
