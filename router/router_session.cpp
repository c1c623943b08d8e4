#include "router/router_session.h"

#include <QRegularExpression>

QString mask_session_id(QString text)
{
    static const QRegularExpression sid_value(QStringLiteral("(sid=|AVM-SID )[^&\\s]*"),
                                              QRegularExpression::CaseInsensitiveOption);
    return text.replace(sid_value, QStringLiteral("\\1****"));
}

void router_out(const RouterIo& io, const QString& line)
{
    io.out(mask_session_id(line));
}

void router_err(const RouterIo& io, const QString& line)
{
    io.err(mask_session_id(line));
}
