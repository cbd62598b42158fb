// The settings file beside the executable: read when the window is made, written when it closes.
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include "app/qt/Controls.h"
#include "app/qt/tests/WindowFixture.h"

using namespace korvel::app;
using namespace korvel::app::test;

namespace {

// Returns an empty string when the file cannot be opened, so a missing file compares as empty
// text.
QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Opening with Truncate replaces whatever the file held before.
void WriteText(const QString& path, const QString& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT
private slots:
  void settingsFileIsTheExecutablePathWithIni();
  void firstRunUsesDefaultsAndWritesAllKeysInOrder();
  void positionAndPathsComeBackAtTheNextStart();
  void unreadableNumbersFallBackToTheDesignedPlace_data();
  void unreadableNumbersFallBackToTheDesignedPlace();
  void unwritableFileIsReportedWhileClosing();
};

// The extension ".exe" is replaced and a missing one is added, while a dot in a folder name such
// as "k.d" is left alone. ExeFolder keeps the trailing slash.
void SettingsTest::settingsFileIsTheExecutablePathWithIni() {
  QCOMPARE(SettingsFileName(QStringLiteral("/opt/k/korvel")), QStringLiteral("/opt/k/korvel.ini"));
  QCOMPARE(SettingsFileName(QStringLiteral("/opt/k/korvel.exe")), QStringLiteral("/opt/k/korvel.ini"));
  QCOMPARE(SettingsFileName(QStringLiteral("/opt/k.d/korvel")), QStringLiteral("/opt/k.d/korvel.ini"));
  QCOMPARE(ExeFolder(QStringLiteral("/opt/k/korvel")), QStringLiteral("/opt/k/"));
}

// On the first run no file exists yet, so the designed position is used. Closing then writes Top
// before Left, followed by the three image paths.
void SettingsTest::firstRunUsesDefaultsAndWritesAllKeysInOrder() {
  WindowFixture w;
  const QString ini = w.Path(QStringLiteral("korvel.ini"));
  QCOMPARE(w.Form1->IniFileName(), ini);
  QVERIFY(!QFile::exists(ini));
  QCOMPARE(w.Form1->pos(), QPoint(216, 115));
  w.Close();
  const QString expected = QStringLiteral(
                               "[Window]\nTop=115\nLeft=216\n[ImageFile]\nTagImage=%1\nFontImage=%2\nSOImage=%3\n")
                               .arg(w.Path(QStringLiteral("tag00.bmp")), w.Path(QStringLiteral("font00.bmp")),
                                    w.Path(QStringLiteral("so00.bmp")));
  // Carriage returns and blank lines are removed before the comparison, so line endings and gaps
  // between sections do not matter.
  QCOMPARE(ReadText(ini).remove(u'\r').remove(QStringLiteral("\n\n")), expected.trimmed() + u'\n');
}

void SettingsTest::positionAndPathsComeBackAtTheNextStart() {
  WindowFixture w;
  // The name contains a space, so the path must be written and read back whole.
  const QString mask = w.Write(QStringLiteral("other mask.bmp"), TagMaskBmp());
  w.Form1->move(40, 30);
  w.Dialogs.OpenAnswers << mask;
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
  // Restart builds a new window from the file just written. The position and the sold-out path
  // come back, while the tag path keeps its default.
  w.Restart();
  QCOMPARE(w.Form1->pos(), QPoint(40, 30));
  QCOMPARE(w.Find<StaticText>(QStringLiteral("StaticText4"))->text(), mask);
  QCOMPARE(QString::fromStdString(w.Form1->Composer().SOImagePath()), mask);
  QCOMPARE(w.Find<StaticText>(QStringLiteral("StaticText2"))->text(), w.Path(QStringLiteral("tag00.bmp")));
}

// Each row gives the raw Top and Left values and the expected point, with x taken from Left. For
// example, "high" falls back to 115, "0x40" and "0X10" read as 64 and 16, and "  -5 " reads as -5.
void SettingsTest::unreadableNumbersFallBackToTheDesignedPlace_data() {
  QTest::addColumn<QString>("top");
  QTest::addColumn<QString>("left");
  QTest::addColumn<QPoint>("place");
  QTest::newRow("a word for Top") << "high" << "20" << QPoint(20, 115);
  QTest::newRow("hexadecimal") << "0x40" << "0X10" << QPoint(16, 64);
  QTest::newRow("negative and blank-padded") << "  -5 " << "7" << QPoint(7, -5);
}

void SettingsTest::unreadableNumbersFallBackToTheDesignedPlace() {
  QFETCH(QString, top);
  QFETCH(QString, left);
  QFETCH(QPoint, place);
  WindowFixture w;
  w.Close();
  // The file uses a leading comment line and mixes the case of section and key names, so the names
  // must be matched whatever their case.
  WriteText(w.Path(QStringLiteral("korvel.ini")),
            QStringLiteral("; kept\n[window]\ntop=%1\nLEFT=%2\n").arg(top, left));
  w.Reopen();
  QCOMPARE(w.Form1->pos(), place);
  w.Close();
  const QString written = ReadText(w.Path(QStringLiteral("korvel.ini")));
  // The written file must contain the Top value followed by a newline, for example "=115\n" in the
  // first row.
  QVERIFY2(written.contains(QStringLiteral("=%1\n").arg(place.y())), qPrintable(written));
  // Rewriting the file keeps the comment line at its start.
  QVERIFY(written.startsWith(QStringLiteral("; kept")));
}

void SettingsTest::unwritableFileIsReportedWhileClosing() {
  WindowFixture w;
  const QString ini = w.Path(QStringLiteral("korvel.ini"));
  // The first Close cannot write the file and reports it. Reopen cannot read the file and reports
  // that too. The second Close adds no report, so the count stays at two.
  QDir().mkdir(ini);  // a folder where the file should be: it cannot be written
  w.Close();
  // Nor read: the next start says so once and takes the defaults, and closing writes nothing.
  w.Reopen();
  QCOMPARE(w.Form1->pos(), QPoint(216, 115));
  w.Close();
  QCOMPARE(w.Dialogs.Errors.size(), std::size_t{2});
  QCOMPARE(w.Dialogs.Errors[0].Title, QStringLiteral("Korvel"));
  QCOMPARE(w.Dialogs.Errors[0].Text, QStringLiteral("%1 に書き込めません。").arg(ini));
  QVERIFY2(w.Dialogs.Errors[1].Text.startsWith(QStringLiteral("設定ファイルを読み込めません。")),
           qPrintable(w.Dialogs.Errors[1].Text));
  // The path stands on a line of its own within the read error's text.
  QVERIFY(w.Dialogs.Errors[1].Text.contains(u'\n' + ini + u'\n'));
}

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
