/*
 * Checks that install_german_translations() finds Qt's German catalogue under either of two file
 * names and that message box text then turns German. initTestCase() locates the installed
 * catalogue once, and each row copies it into numbered folders of a temporary directory.
 * Translators act on the whole application, so each row needs the one before to have removed its
 * own.
 */
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Where Qt puts the text of the message boxes' "Yes" button.
QString yes_text()
{
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogue_layouts_data();
    void catalogue_layouts();
    void default_folders_start_with_qt_translations();

private:
    QString m_qtbase_de;
};

void TestTranslations::initTestCase()
{
    m_qtbase_de = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                      .filePath(QStringLiteral("qtbase_de.qm"));
    QVERIFY2(QFile::exists(m_qtbase_de), "Qt's German catalogue is not installed");
    // The starting point: were German already active, "&Ja" later on would prove nothing.
    QCOMPARE(yes_text(), QStringLiteral("&Yes"));
}

void TestTranslations::catalogue_layouts_data()
{
    // Each folder holds the named catalogues, "-" for none; all are copies of
    // qtbase_de.qm, as Qt's Windows deployment merges it into qt_de.qm.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Debian: qtbase_de") << QStringList{"qtbase_de"} << "0/qtbase_de.qm";
    QTest::newRow("Windows: qt_de only") << QStringList{"qt_de"} << "0/qt_de.qm";
    QTest::newRow("program folder second") << QStringList{"-", "qt_de"} << "1/qt_de.qm";
    // The file name outranks the folder order: qtbase_de wins from folder 1 although folder 0 has
    // a qt_de.
    QTest::newRow("qtbase_de before qt_de")
        << QStringList{"qt_de", "qtbase_de"} << "1/qtbase_de.qm";
    QTest::newRow("none") << QStringList{"-", "-"} << "";
}

void TestTranslations::catalogue_layouts()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QStringList paths;
    for (qsizetype n = 0; n < folders.size(); ++n) {
        const QString folder = root.filePath(QString::number(n));
        QVERIFY(QDir().mkpath(folder));
        if (folders[n] != u'-')
            QVERIFY(QFile::copy(m_qtbase_de, folder + u'/' + folders[n] + QStringLiteral(".qm")));
        paths.append(folder);
    }

    // Owning the translator ends it with the row. Its destructor takes it out of the application,
    // which brings back "&Yes", and it runs before root deletes the folder.
    std::unique_ptr<QTranslator> translator(install_german_translations(*qApp, paths));

    if (expected.isEmpty()) {
        QVERIFY(!translator);
        QCOMPARE(yes_text(), QStringLiteral("&Yes"));
        return;
    }
    QVERIFY(translator);
    QCOMPARE(QDir::cleanPath(translator->filePath()), root.filePath(expected));
    QCOMPARE(yes_text(), QStringLiteral("&Ja"));
}

void TestTranslations::default_folders_start_with_qt_translations()
{
    const QStringList folders = qt_translation_folders();
    // value(0) gives an empty string for an empty list, so the comparison fails cleanly instead of
    // reading out of range.
    QCOMPARE(folders.value(0), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QVERIFY(folders.contains(QCoreApplication::applicationDirPath()));
}

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
