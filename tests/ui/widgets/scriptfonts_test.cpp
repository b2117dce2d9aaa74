// Names in every script a collection holds show as letters in the song
// grids, not as blank cells: the windows' font, with the fonts the
// program's package recommends installed, draws ink for each of them.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "ui/widgets/look.h"

namespace {

// How many pixels of `text`, drawn black on white in `font`, are dark.
int InkOf(const QString& text, const QFont& font) {
  QImage image(600, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.end();
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++ink;
  return ink;
}

// A missing glyph is drawn as a box or nothing; both have far less ink than
// the letters around them. The name's ink beside that of as many missing
// glyphs tells them apart.
bool DrawnAsLetters(const QString& text, const QFont& font) {
  const QString missing(text.size(), QChar(0xFFFF));  // a non-character: drawn as the missing glyph
  return InkOf(text, font) > InkOf(missing, font) + 40;
}

}  // namespace

class ScriptFontsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void namesShowAsLetters_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Korean") << QString::fromUtf8("방탄소년단 - 봄날");
    QTest::newRow("Japanese") << QString::fromUtf8("宇多田ヒカル - 花束を君に");
    QTest::newRow("Chinese") << QString::fromUtf8("周杰伦 - 晴天");
    QTest::newRow("Cyrillic") << QString::fromUtf8("Кино - Группа крови");
    QTest::newRow("Greek") << QString::fromUtf8("Μίκης Θεοδωράκης - Ζορμπάς");
    QTest::newRow("Hebrew") << QString::fromUtf8("עומר אדם - תגידו לה");
    QTest::newRow("Arabic") << QString::fromUtf8("فيروز - نسم علينا الهوى");
    QTest::newRow("Devanagari") << QString::fromUtf8("लता मंगेशकर - लग जा गले");
    QTest::newRow("Thai") << QString::fromUtf8("เบิร์ด ธงไชย - คู่กัด");
  }
  void namesShowAsLetters() {
    QFETCH(QString, name);
    // The grids take the windows' font, Bookman at 13 pixels.
    const QFont font = BookmanFont(13);
    QVERIFY2(DrawnAsLetters(name, font), qPrintable(name + " shows without its letters in " + font.family()));
  }
};

QTEST_MAIN(ScriptFontsTest)
#include "scriptfonts_test.moc"
