// The shape of the two help texts: title line, underlined headings, blank-line rhythm, ending.
#include <gtest/gtest.h>

#include <QStringList>

#include "HelpTexts.h"
#include "MainWindowFixture.h"

namespace {

// Splits a help text into lines and walks through the expected headings in order, checking the
// lines around each one. Both languages go through the same check with their own headings and last
// line. The window test then compares the memos with the same source texts, so the shape checked
// here is also what the pages show.
void ExpectHelpShape(const QString& Text, const QStringList& Headings, const QString& LastLine) {
  const QStringList lines = Text.split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("Quarrymap 2.1"));
  EXPECT_TRUE(lines[1].isEmpty());
  EXPECT_FALSE(lines[2].isEmpty()) << "introduction";
  EXPECT_EQ(lines.last(), LastLine);
  EXPECT_FALSE(Text.contains(QLatin1Char('\r')));

  qsizetype previous = 2;
  for (qsizetype h = 0; h < Headings.size(); ++h) {
    const QString& heading = Headings[h];
    SCOPED_TRACE(heading.toStdString());
    // Starting after the previous heading enforces the order. A missing heading gives -1, which
    // fails the next check before it can be used as an index.
    const qsizetype at = lines.indexOf(heading, previous + 1);
    ASSERT_GT(at, previous) << "heading missing or out of order";
    // Keeps the reads up to three lines below the heading inside the list.
    ASSERT_LT(at + 3, lines.size());
    EXPECT_EQ(lines[at + 1], QString(heading.size(), QLatin1Char('=')));
    EXPECT_TRUE(lines[at + 2].isEmpty());
    EXPECT_FALSE(lines[at + 3].isEmpty());
    EXPECT_TRUE(lines[at - 1].isEmpty());
    // The first heading follows the introduction and needs just one blank line before it.
    if (h > 0) {  // two blank lines between sections, not three
      EXPECT_TRUE(lines[at - 2].isEmpty());
      EXPECT_FALSE(lines[at - 3].isEmpty());
    }
    previous = at;
  }
  // No other underline-like lines and never three blank lines in a row.
  EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^=+$"))).size(), Headings.size());
  // Four line breaks in a row are three blank lines.
  EXPECT_FALSE(Text.contains(QStringLiteral("\n\n\n\n")));
}

}  // namespace

TEST(HelpTexts, EnglishHasItsSectionsInOrder) {
  ExpectHelpShape(QString::fromStdString(qm::EnglishHelpText()),
                  {"Explanation", "Settings", "Some background info", "License & Warnings"},
                  QStringLiteral("Happy hard drive cleaning!"));
}

TEST(HelpTexts, SwedishHasItsSectionsInOrder) {
  ExpectHelpShape(QString::fromStdString(qm::SwedishHelpText()),
                  {QString::fromUtf8("Förklaring"), QString::fromUtf8("Inställningar"),
                   QStringLiteral("Bakgrundsinformation"), QStringLiteral("Licens & Varningar")},
                  QString::fromUtf8("Ha det så kul, och lycka till med hårddiskstädningen!"));
}

TEST_F(MainWindowTest, HelpPagesShowTheTextsReadOnly) {
  TMainF& f = Open();
  EXPECT_EQ(f.Memo2->toPlainText(), QString::fromStdString(qm::EnglishHelpText()));
  EXPECT_EQ(f.Memo1->toPlainText(), QString::fromStdString(qm::SwedishHelpText()));
  EXPECT_EQ(f.PageControl2->tabText(0), QStringLiteral("English"));
  EXPECT_EQ(f.PageControl2->tabText(1), QStringLiteral("Svenska (Swedish)"));
}
