#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <pugixml.hpp>

// Parses raw bytes; the document's own declaration decides the encoding
// (UTF-8 without one). Encodings the parser does not know are decoded with
// Qt's converters first; one they do not know either fails the reply. DTD
// entities are never expanded. Throws ReplyError for anything that is not
// one well-formed document.
pugi::xml_document parse_xml_bytes(const QByteArray& bytes);
pugi::xml_document parse_xml_text(const QString& text);

QString node_name(pugi::xml_node node);
QString attribute_text(pugi::xml_node node, const char* name);

// The characters directly inside an element up to its first child element,
// unchanged; nothing when there are none.
std::optional<QString> element_text(pugi::xml_node element);

// An element's number as parse_reading reads it; nothing for a null element
// or one without a value.
std::optional<qint64> element_reading(pugi::xml_node element);

// The first element of that name in document order, the root included.
pugi::xml_node first_element_named(const pugi::xml_document& doc, const char* name);
