#include "app/diagnostics.h"

#include "app/app_state.h"

#include <QRegularExpression>

QString mask_session_id(QString text)
{
    static const QRegularExpression sid_value(QStringLiteral("(sid=)[^&\\s]*"));
    return text.replace(sid_value, QStringLiteral("\\1****"));
}

void write_out(AppState& state, const QString& line)
{
    *state.out << mask_session_id(line).toStdString() << '\n' << std::flush;
}

void write_err(AppState& state, const QString& line)
{
    *state.err << mask_session_id(line).toStdString() << '\n' << std::flush;
}
