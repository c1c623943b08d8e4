/*
 * Writes the points of several charts into one UTF-8 table with semicolons between the fields, one
 * line per point under a single German heading, passing every field through the same quoting.
 */
#include "charts/chart_csv.h"

#include "charts/chart_scale.h"

#include <QStringList>
#include <QTextStream>

namespace {

// A field with a separator, a quote or a line break goes in quotes.
QString field(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    // A quote inside a quoted field is doubled: a"b is written as "a""b".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void write_row(QTextStream& out, const QStringList& fields)
{
    QStringList written;
    for (const QString& text : fields)
        written << field(text);
    out << written.join(u';') << "\r\n";
}

} // namespace

QByteArray charts_csv(const std::vector<ChartData>& charts)
{
    QByteArray bytes;
    QTextStream out(&bytes);
    out.setEncoding(QStringConverter::Utf8);
    // The mark lets spreadsheet programs recognise UTF-8, so umlauts survive.
    out.setGenerateByteOrderMark(true);
    write_row(out,
              {QStringLiteral("Verlauf"),
               QStringLiteral("Zeit"),
               QStringLiteral("Wert"),
               QStringLiteral("Einheit")});
    for (const ChartData& chart : charts) {
        // Relies on times being at least as long as values.
        for (size_t index = 0; index < chart.values.size(); ++index) {
            // A missing value keeps its line, with an empty field.
            const std::optional<double>& value = chart.values[index];
            write_row(out,
                      {chart.title,
                       chart.times[index].toLocalTime().toString(chart.time_format),
                       value ? german_number(*value) : QString(),
                       chart.unit});
        }
    }
    // The stream buffers, so bytes is complete only after this.
    out.flush();
    return bytes;
}
