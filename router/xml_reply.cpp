#include "router/xml_reply.h"

#include "router/errors.h"
#include "router/number_text.h"

#include <QStringDecoder>
#include <QStringList>

#ifdef Q_OS_WIN
#include "router/windows_code_pages.h"
#endif

#include <cstring>
#include <set>
#include <string>

namespace {

// By default pugixml drops text that is only white space; with this flag, element_text can return
// it unchanged.
constexpr unsigned int parse_options = pugi::parse_default | pugi::parse_ws_pcdata;
// The declaration stays in the tree, so that its encoding can be checked.
constexpr unsigned int bytes_parse_options = parse_options | pugi::parse_declaration;

bool is_blank(const char* text)
{
    // strchr would also find the terminating zero, so the loop has to end before testing it. Empty
    // text counts as blank.
    for (; *text; ++text) {
        if (!std::strchr(" \t\r\n", *text))
            return false;
    }
    return true;
}

// pugixml is lenient where XML is strict; these are the cases that matter for
// replies: stray text or several elements at top level, repeated attributes.
void check_well_formed(pugi::xml_document& doc)
{
    int elements = 0;
    for (pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() == pugi::node_pcdata && !is_blank(node.value()))
            throw ReplyError("reply is not XML: text outside the root element");
    }
    if (elements != 1)
        throw ReplyError("reply is not XML: expected one root element");

    struct Walker : pugi::xml_tree_walker
    {
        bool for_each(pugi::xml_node& node) override
        {
            // A new set for each node: the same attribute name on two different elements is no
            // repetition.
            std::set<std::string> names;
            for (pugi::xml_attribute attribute : node.attributes()) {
                if (!names.insert(attribute.name()).second) {
                    repeated = attribute.name();
                    // Returning false ends the traversal, so the first repeated name is the one
                    // reported.
                    return false;
                }
            }
            return true;
        }
        std::string repeated;
    } walker;
    doc.traverse(walker);
    if (!walker.repeated.empty())
        throw ReplyError("reply is not XML: attribute '" + walker.repeated + "' repeated");
}

pugi::xml_document
parse_buffer(const void* data, size_t size, unsigned int options, pugi::xml_encoding encoding)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(data, size, options, encoding);
    if (!result)
        throw ReplyError(std::string("reply is not XML: ") + result.description() + " at byte " +
                         std::to_string(result.offset));
    check_well_formed(doc);
    return doc;
}

bool starts_with_byte_order_mark(const QByteArray& bytes)
{
    // The last mark contains zero bytes and needs its length: as a plain C string it would be
    // empty and match any reply. The little-endian UTF-32 mark, FF FE 00 00, is covered by FF FE.
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") ||
           bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

// The encodings pugixml reads by the declaration (or by the byte order mark,
// which wins); any other name it would read as UTF-8 without a word.
bool parser_reads_encoding(const QString& name)
{
    static const QStringList known = {QStringLiteral("utf-8"),
                                      QStringLiteral("iso-8859-1"),
                                      QStringLiteral("latin1"),
                                      QStringLiteral("utf-16"),
                                      QStringLiteral("utf-16le"),
                                      QStringLiteral("utf-16be"),
                                      QStringLiteral("utf-32"),
                                      QStringLiteral("utf-32le"),
                                      QStringLiteral("utf-32be")};
    // The name is empty when there is no declaration or it names no encoding; the parser's own
    // detection then stands.
    return name.isEmpty() || known.contains(name, Qt::CaseInsensitive);
}

#ifdef Q_OS_WIN
QString decode_with_code_page(const QByteArray& bytes, const QString& encoding)
{
    const std::optional<unsigned> code_page = windows_code_page(encoding);
    if (!code_page)
        throw ReplyError("reply is in encoding '" + encoding.toStdString() +
                         "', which cannot be read");
    const std::optional<QString> text = decode_code_page(bytes, *code_page);
    if (!text)
        throw ReplyError("reply is not valid " + encoding.toStdString());
    return *text;
}
#endif

QString declared_encoding(const pugi::xml_document& doc)
{
    for (pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_declaration)
            return QString::fromUtf8(node.attribute("encoding").value());
    }
    return QString();
}

} // namespace

pugi::xml_document parse_xml_bytes(const QByteArray& bytes)
{
    // This first parse serves to read the declaration, which is plain ASCII. If the encoding turns
    // out to be another one, this document is dropped and the decoded text is parsed instead.
    pugi::xml_document doc = parse_buffer(
        bytes.constData(), size_t(bytes.size()), bytes_parse_options, pugi::encoding_auto);
    const QString encoding = declared_encoding(doc);
    if (starts_with_byte_order_mark(bytes) || parser_reads_encoding(encoding))
        return doc;

    // Qt's converters know the rest (ISO-8859-15, windows-1252, ...).
    QStringDecoder decoder(encoding.toLatin1().constData());
#ifdef Q_OS_WIN
    // Windows' code pages come second, only for names Qt's decoder does not accept.
    if (!decoder.isValid())
        return parse_xml_text(decode_with_code_page(bytes, encoding));
#endif
    if (!decoder.isValid())
        throw ReplyError("reply is in encoding '" + encoding.toStdString() +
                         "', which cannot be read");
    // The decoder does its work when the result is converted to QString, so hasError can be asked
    // only after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ReplyError("reply is not valid " + encoding.toStdString());
    return parse_xml_text(text);
}

pugi::xml_document parse_xml_text(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The encoding is given explicitly because decoded text may still carry a declaration naming
    // the old one, which must not be applied again. load_buffer copies the bytes, so utf8 may go
    // at the end of this call.
    return parse_buffer(utf8.constData(), size_t(utf8.size()), parse_options, pugi::encoding_utf8);
}

QString node_name(pugi::xml_node node)
{
    return QString::fromUtf8(node.name());
}

QString attribute_text(pugi::xml_node node, const char* name)
{
    // A missing attribute and an empty one both give an empty string.
    return QString::fromUtf8(node.attribute(name).value());
}

std::optional<QString> element_text(pugi::xml_node element)
{
    QString text;
    bool found = false;
    for (pugi::xml_node child : element.children()) {
        // Text after a child element is left out: "<n>ab<c/>d</n>" gives "ab".
        if (child.type() == pugi::node_element)
            break;
        // Text and CDATA sections are joined in order, so "a<![CDATA[b]]>c" gives "abc".
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += QString::fromUtf8(child.value());
            found = true;
        }
    }
    // An empty CDATA section sets found but adds no characters; it counts as no text too.
    if (!found || text.isEmpty())
        return std::nullopt;
    return text;
}

pugi::xml_node first_element_named(const pugi::xml_document& doc, const char* name)
{
    // The search goes depth first and compares names with their case. Without a match the result
    // is a null node, which callers can test like a bool.
    return doc.find_node([name](pugi::xml_node node) {
        return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
    });
}

std::optional<qint64> element_reading(pugi::xml_node element)
{
    if (!element)
        return std::nullopt;
    return parse_reading(element_text(element).value_or(QString()));
}
