/*
 * Tests the diagram frame TTreeFr through loading, layout, painting, hovering, double clicks,
 * zooming and resizing, and the entry opener that a double click calls. A typical test sizes the
 * view with SetView, calls LoadTree and then checks ranges, rectangles, label texts or pixels
 * grabbed from the PaintBox. Two rules give most of the expected numbers: a row is 70 pixels high,
 * and the surface's width divided by TreeWidth is the number of pixels per unit of size. The
 * opener outlives a single test, so a test that replaces it has to put the old one back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <initializer_list>
#include <string>
#include <vector>

#include "DiagramCases.h"
#include "EntryOpener.h"
#include "PaintBox.h"
#include "ScrollBox.h"
#include "TreeFrU.h"

namespace {

using namespace diagram_cases;

// TColor keeps red in its lowest byte, then green, then blue, the reverse of QRgb: 0x0000FF is
// pure red.
QRgb Rgb(TColor C) {
  return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

// The border of the scroll area takes 2 pixels on each side, the panel 41 at the bottom.
constexpr int kBorder = 4;
constexpr int kPanel = 41;

// Holds a frame of its own for each test, already shown, so that zoom, scroll position and label
// texts do not carry over from one test to the next.
class TreeFrTest : public testing::Test {
 protected:
  void SetUp() override {
    // A new frame's colours are all 0, so the expected pixels need these set before anything is
    // painted.
    Frame.BackColor = kBack;
    Frame.Color1 = kColor1;
    Frame.Color2 = kColor2;
    Frame.Color3 = kColor3;
    Frame.Color4 = kColor4;
    Frame.show();
  }

  // A frame whose view is ViewWidth x ViewHeight while no scroll bar shows.
  void SetView(int ViewWidth, int ViewHeight = 400) {
    // A view of 600 x 300 asks for a frame of 604 x 345.
    Frame.resize(ViewWidth + kBorder, ViewHeight + kBorder + kPanel);
    QApplication::processEvents();
  }

  // Takes the whole surface, including what is scrolled out of view, so pixel positions are the
  // surface's own. RGB32 makes every pixel opaque and comparable with qRgb.
  QImage Grab() { return Frame.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // X and Y are positions on the surface; row 1, for example, covers Y from 70 to 139.
  void Hover(int X, int Y) {
    QTest::mouseMove(Frame.PaintBox, QPoint(X, Y));
    QApplication::processEvents();
  }

  std::string Info() const { return Frame.InfoLabel->text().toStdString(); }
  std::string Size() const { return Frame.SizeLabel->text().toStdString(); }

  TTreeFr Frame;
};

// Looks at rows Y0 up to but not including Y1. One black pixel is enough, because a dotted line
// leaves gaps and a single fixed row could fall into one.
bool ColumnHasBlack(const QImage& Image, int X, int Y0, int Y1) {
  for (int Y = Y0; Y < Y1; ++Y)
    if (Image.pixel(X, Y) == qRgb(0, 0, 0)) return true;
  return false;
}

// Finds label text. Smoothed glyphs need not contain pure black, so anything below gray 100
// counts; unlike ColumnHasBlack, the last row of Area is included.
bool AreaHasDark(const QImage& Image, const QRect& Area) {
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if (qGray(Image.pixel(X, Y)) < 100) return true;
  return false;
}

TEST_F(TreeFrTest, StartsEmptyWithTheLayoutsControls) {
  const TTreeFr Fresh;
  EXPECT_EQ(Fresh.TreeWidth, 0);
  EXPECT_EQ(Fresh.MaxRow, 0);
  EXPECT_TRUE(Fresh.TreeItems.empty());
  // The combined value is 0 only if each of the five colours is 0.
  EXPECT_EQ(Fresh.BackColor | Fresh.Color1 | Fresh.Color2 | Fresh.Color3 | Fresh.Color4, 0u);
  for (const char* Name :
       {"Panel1", "ZoomInBtn", "ZoomOutBtn", "InfoLabel", "SizeLabel", "ScrollBox1", "PaintBox"})
    EXPECT_NE(Fresh.findChild<QWidget*>(Name), nullptr) << Name;
  EXPECT_EQ(Fresh.ZoomInBtn->text(), "+");
  EXPECT_EQ(Fresh.ZoomOutBtn->text(), "-");
  EXPECT_EQ(Fresh.ZoomInBtn->geometry(), QRect(8, 8, 33, 25));
  EXPECT_EQ(Fresh.ZoomOutBtn->geometry(), QRect(48, 8, 33, 25));
  EXPECT_EQ(Fresh.InfoLabel->pos(), QPoint(120, 4));
  EXPECT_EQ(Fresh.SizeLabel->pos(), QPoint(120, 20));
  EXPECT_TRUE(Fresh.InfoLabel->isHidden());
  EXPECT_TRUE(Fresh.SizeLabel->isHidden());
  // Being a child of the viewport, the surface moves when the box scrolls; the zoom tests rely on
  // this.
  EXPECT_EQ(Fresh.PaintBox->parentWidget(), Fresh.ScrollBox1->viewport());
  EXPECT_EQ(Fresh.palette().color(QPalette::Window), QColor(128, 128, 128));
  EXPECT_EQ(Fresh.PaintBox->palette().color(QPalette::Window), QColor(160, 160, 164));
  // The text must render as glyphs, not boxes.
  EXPECT_EQ(Fresh.font().pointSize(), 8);
  EXPECT_TRUE(QFontMetrics(Fresh.font()).inFont(QLatin1Char('A')));
}

TEST_F(TreeFrTest, LayoutFillsTheFrame) {
  SetView(600, 300);
  EXPECT_EQ(Frame.Panel1->geometry(), QRect(0, 300 + kBorder, 600 + kBorder, kPanel));
  EXPECT_EQ(Frame.ScrollBox1->geometry(), QRect(0, 0, 600 + kBorder, 300 + kBorder));
  EXPECT_EQ(Frame.ScrollBox1->ClientWidth(), 600);
  EXPECT_EQ(Frame.ScrollBox1->viewport()->width(), 600);
  EXPECT_EQ(Frame.ScrollBox1->ClientHeight(), 300);
  // The frame's own gray never shows: its two children cover it.
  const QImage Image = Frame.grab().toImage();
  // Two points on the panel, then the corner of the scroll area's border and the middle of the
  // surface.
  for (const QPoint P : {QPoint(300, 300 + kBorder + 20), QPoint(590, 300 + kBorder + 38),
                         QPoint(0, 0), QPoint(300, 150)})
    EXPECT_NE(Image.pixel(P), qRgb(128, 128, 128)) << P.x() << "," << P.y();
}

TEST_F(TreeFrTest, LoadTreeBuildsTheModelAndFitsTheView) {
  SetView(600);
  Frame.LoadTree(WorkedExample(), 10);
  ASSERT_EQ(Frame.TreeItems.size(), 4u);
  EXPECT_EQ(Frame.TreeItems[3].Path, "/c/b.txt");
  EXPECT_EQ(Frame.TreeItems[3].Offset, 60);
  EXPECT_EQ(Frame.MaxRow, 2);
  EXPECT_EQ(Frame.TreeWidth, 100);
  // Three rows, 0 to MaxRow, of 70 pixels each. The view is 400 high, so the surface is still
  // taller than this range.
  EXPECT_EQ(Frame.ScrollBox1->VertRange(), 210);
  EXPECT_EQ(Frame.ScrollBox1->HorzRange(), 600);
  EXPECT_EQ(Frame.PaintBox->size(), QSize(600, 400));  // never smaller than the view

  // The smaller limit leaves one row fewer, so the range drops to 2 * 70.
  Frame.LoadTree(WorkedExample(), 2);
  EXPECT_EQ(Frame.MaxRow, 1);
  EXPECT_EQ(Frame.ScrollBox1->VertRange(), 140);

  TRect R{};
  Frame.LoadTree(WorkedExample(), 10);
  // 600 pixels for a TreeWidth of 100 make 6 pixels a unit: the right edge at 360 stands for 60
  // units, and row 1 runs from 70 to 140.
  Frame.GetItemRect(1, R);
  EXPECT_EQ(R.Left, 0);
  EXPECT_EQ(R.Right, 360);
  EXPECT_EQ(R.Top, 70);
  EXPECT_EQ(R.Bottom, 140);
}

// A vertical bar that the new height brings is taken off the width the diagram fits into.
TEST_F(TreeFrTest, HorizontalRangeIsMeasuredAfterTheVerticalBarAppears) {
  SetView(600, 300);
  TAllfilesArr Files;
  std::string Path = "/";
  for (int Depth = 0; Depth < 8; ++Depth) Path += "d/";
  // Pushes the deepest directory first with size 10 and cuts one "d/" off each time, ending with
  // "/d/" at 17. The sizes thus ascend and the eight nested directories fill eight rows, 560
  // pixels against a view of 300.
  for (int Depth = 0; Depth < 8; ++Depth) {
    Files.push_back({Path, 10 + Depth, 0});
    Path.resize(Path.size() - 2);
  }
  Frame.LoadTree(Files, 100);
  EXPECT_EQ(Frame.MaxRow, 7);
  EXPECT_EQ(Frame.ScrollBox1->VertRange(), 560);
  // The visibility of the bars is checked once pending layout events have been handled.
  QApplication::processEvents();
  EXPECT_TRUE(Frame.ScrollBox1->verticalScrollBar()->isVisible());
  EXPECT_FALSE(Frame.ScrollBox1->horizontalScrollBar()->isVisible());
  const int Visible = Frame.ScrollBox1->viewport()->width();
  EXPECT_LT(Visible, 600);
  EXPECT_EQ(Frame.ScrollBox1->ClientWidth(), Visible);
  EXPECT_EQ(Frame.ScrollBox1->HorzRange(), Visible);
  EXPECT_EQ(Frame.PaintBox->size(), QSize(Visible, 560));
  // The bar's end is the range less the view's height, 560 - 300.
  EXPECT_EQ(Frame.ScrollBox1->verticalScrollBar()->maximum(), 260);
}

TEST_F(TreeFrTest, EmptyModelPaintsTheBackgroundOnly) {
  SetView(300, 200);
  // Loaded first so that the empty list has something to clear away.
  Frame.LoadTree(WorkedExample(), 10);
  Frame.LoadTree(TAllfilesArr{}, 10);
  EXPECT_TRUE(Frame.TreeItems.empty());
  EXPECT_EQ(Frame.TreeWidth, 0);
  EXPECT_EQ(Frame.MaxRow, 0);
  // MaxRow 0 still counts as one row.
  EXPECT_EQ(Frame.ScrollBox1->VertRange(), 70);
  EXPECT_EQ(Frame.ScrollBox1->HorzRange(), 300);
  const QImage Image = Grab();
  for (int Y = 0; Y < Image.height(); Y += 7)
    for (int X = 0; X < Image.width(); X += 7) ASSERT_EQ(Image.pixel(X, Y), Rgb(kBack));

  // A pointer movement shows the labels even when there is nothing under it; their texts are then
  // empty.
  Hover(10, 10);
  EXPECT_TRUE(Frame.InfoLabel->isVisible());
  EXPECT_TRUE(Frame.SizeLabel->isVisible());
  EXPECT_EQ(Info(), "");
  EXPECT_EQ(Size(), "");
}

void ExpectPaint(const QImage& Image, const PaintCase& Case) {
  // Pixels must match a colour exactly, whereas a line case states whether any black is found in
  // its column between Y0 and Y1.
  for (const PixelCase& C : Case.Pixels)
    EXPECT_EQ(Image.pixel(C.X, C.Y), Rgb(C.Colour)) << C.X << "," << C.Y;
  for (const LineCase& L : Case.Lines)
    EXPECT_EQ(ColumnHasBlack(Image, L.X, L.Y0, L.Y1), L.Black) << "x " << L.X << " y " << L.Y0;
}

TEST_F(TreeFrTest, WorkedExampleAt60Pixels) {
  SetView(60);
  Frame.LoadTree(WorkedExample(), 10);
  // The expected positions hold for this width only, so the test stops here if it differs.
  ASSERT_EQ(Frame.PaintBox->width(), 60);
  const QImage Image = Grab();
  ExpectPaint(Image, WorkedExamplePaints()[0]);
  // The dotted pen leaves gaps in the block's colour.
  EXPECT_FALSE(Image.pixel(0, 60) == qRgb(0, 0, 0) && Image.pixel(0, 61) == qRgb(0, 0, 0) &&
               Image.pixel(0, 62) == qRgb(0, 0, 0));
  // Labels too wide for the 18-pixel /c/b.txt are cut at its right edge.
  EXPECT_FALSE(AreaHasDark(Image, QRect(54, 70, 6, 70)));
}

TEST_F(TreeFrTest, WorkedExampleAt500Pixels) {
  SetView(500);
  Frame.LoadTree(WorkedExample(), 10);
  const QImage Image = Grab();
  ExpectPaint(Image, WorkedExamplePaints()[1]);

  // The name line starts 5 pixels, the size line 25 pixels below the row's top.
  EXPECT_FALSE(AreaHasDark(Image, QRect(100, 70, 100, 5)));
  // The name is looked for in rows 75 to 89 and the size in rows 95 to 109, both inside the wide
  // block of row 1, which spans 0 to 300 at 5 pixels a unit.
  EXPECT_TRUE(AreaHasDark(Image, QRect(100, 75, 100, 15)));
  EXPECT_TRUE(AreaHasDark(Image, QRect(100, 95, 100, 15)));
  EXPECT_FALSE(AreaHasDark(Image, QRect(100, 120, 100, 20)));
}

// A block below one pixel is not painted, yet its one-pixel rectangle answers the pointer.
TEST_F(TreeFrTest, TooNarrowBlocksAreSkippedButHovered) {
  SetView(500);
  // 500 pixels for 1000 units leave half a pixel to an entry of size 1.
  Frame.LoadTree({{"/r/b", 1, 1}, {"/r/a", 1, 1}, {"/r/", 1000, 2}}, 10);
  ASSERT_EQ(Frame.TreeWidth, 1000);
  const QImage Image = Grab();
  // Row 1 holds the two small entries, and this point in it shows plain background.
  EXPECT_EQ(Image.pixel(0, 130), Rgb(kBack));
  Hover(0, 80);
  EXPECT_EQ(Info(), "/r/b");
  EXPECT_EQ(Size(), SizeToStr(1));
}

TEST_F(TreeFrTest, HoverShowsTheBlockUnderThePointer) {
  SetView(60);
  Frame.LoadTree(WorkedExample(), 10);
  // The labels stay hidden until the pointer first moves over the surface.
  EXPECT_TRUE(Frame.InfoLabel->isHidden());

  for (const HoverCase& C : WorkedExampleHovers()) {
    Hover(C.X, C.Y);
    EXPECT_TRUE(Frame.InfoLabel->isVisible());
    EXPECT_TRUE(Frame.SizeLabel->isVisible());
    // A case without Rel is a point where no block lies, and both texts must be empty there.
    EXPECT_EQ(Info(), C.Rel ? ExamplePath(C.Rel) : "") << C.X << "," << C.Y;
    EXPECT_EQ(Size(), C.Rel ? SizeToStr(C.Size) : "") << C.X << "," << C.Y;
  }
  // The label is as wide as its text.
  Hover(30, 10);
  EXPECT_EQ(Frame.InfoLabel->width(), Frame.InfoLabel->sizeHint().width());
  // A new result, as after a delete: the labels name what is under the pointer now.
  Hover(5, 100);
  // No mouse event follows this load, so the texts can change only if LoadTree looks up the last
  // pointer position again. The new y takes 40 of 100 units, 24 of the 60 pixels, and so covers x
  // 5.
  Frame.LoadTree({{ExamplePath("y"), 40, 40}, {ExamplePath(""), 100, 40}}, 10);
  EXPECT_EQ(Info(), ExamplePath("y"));
  EXPECT_EQ(Size(), SizeToStr(40));
  Frame.LoadTree(TAllfilesArr{}, 10);
  EXPECT_EQ(Info(), "");
  EXPECT_EQ(Size(), "");
}

// Collects the paths given to the opener instead of opening them, for as long as it lives. The
// installed function holds this object's address, so the object must not be copied and has to
// restore the previous opener before it goes away.
class OpenerRecorder {
 public:
  OpenerRecorder()
      : Previous(SetEntryOpener([this](const std::string& Path) { Opened.push_back(Path); })) {}
  ~OpenerRecorder() { SetEntryOpener(Previous); }
  OpenerRecorder(const OpenerRecorder&) = delete;
  OpenerRecorder& operator=(const OpenerRecorder&) = delete;

  // Declared before Previous, so the list exists by the time the function that fills it is
  // installed.
  std::vector<std::string> Opened;

 private:
  TEntryOpener Previous;
};

TEST_F(TreeFrTest, DoubleClickOpensTheRawPath) {
  OpenerRecorder Recorder;
  // 100 pixels for 100 units: the file covers x 0 to 39 in row 1 and the rest of that row is a
  // gap.
  SetView(100);
  const std::string Odd = "/c/caf\xe9 <b>\xff.txt";  // Latin-1 bytes: not UTF-8
  Frame.LoadTree({{Odd, 40, 40}, {"/c/", 100, 40}}, 10);

  QTest::mouseDClick(Frame.PaintBox, Qt::LeftButton, {}, QPoint(10, 100));
  EXPECT_TRUE(Recorder.Opened.empty());  // no pointer movement yet: nothing found

  Hover(10, 100);
  // The label has to turn the bytes into text and shows a replacement character for the invalid
  // ones; the opener below must still get the original bytes.
  EXPECT_TRUE(Frame.InfoLabel->text().contains(QChar(QChar::ReplacementCharacter)));
  EXPECT_TRUE(Frame.InfoLabel->text().contains("<b>"));  // shown as text, not markup
  QTest::mouseDClick(Frame.PaintBox, Qt::LeftButton, {}, QPoint(10, 100));
  EXPECT_EQ(Recorder.Opened, std::vector<std::string>{Odd});

  Hover(90, 100);  // the gap right of the children
  EXPECT_EQ(Info(), "");
  QTest::mouseDClick(Frame.PaintBox, Qt::LeftButton, {}, QPoint(90, 100));
  // The count stays at the one opening from before, so a click in the gap does not reopen the last
  // block.
  EXPECT_EQ(Recorder.Opened.size(), 1u);
}

TEST(EntryOpener, UrlKeepsTheBytes) {
  const QUrl Url = EntryUrl("/tmp/a b/caf\xe9%#?.txt");
  EXPECT_TRUE(Url.isValid());
  EXPECT_TRUE(Url.isLocalFile());
  EXPECT_EQ(Url.scheme(), "file");
  // The byte E9 is kept as it is rather than turned into UTF-8. The characters %, # and ? must be
  // encoded too, or they would be read as an escape, a fragment and a query.
  EXPECT_EQ(Url.toEncoded().toStdString(), "file:///tmp/a%20b/caf%E9%25%23%3F.txt");
  // Decoding to a QString reads the bytes as UTF-8, where a lone E9 is invalid and becomes U+FFFD,
  // the bytes EF BF BD. Decoding to a QByteArray, as below, gives the path back unchanged.
  EXPECT_EQ(QUrl::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1()).toStdString(),
            "/tmp/a b/caf\xef\xbf\xbd%#?.txt");
  EXPECT_EQ(QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1()),
            QByteArray("/tmp/a b/caf\xe9%#?.txt"));
}

TEST(EntryOpener, SetReturnsThePrevious) {
  std::string Seen;
  const TEntryOpener Original = SetEntryOpener([&Seen](const std::string& P) { Seen = P; });
  OpenEntry("/x");
  EXPECT_EQ(Seen, "/x");
  // The original goes back before the assertion that can end the test, because the replaced
  // function refers to the local Seen.
  const TEntryOpener Mine = SetEntryOpener(Original);
  ASSERT_TRUE(Mine);
  Mine("/y");
  EXPECT_EQ(Seen, "/y");
}

// Clicks "+" for a plus sign and "-" for any other character, and returns the horizontal range
// after each click. After every step it also checks that the surface is as wide as the range or
// the view, whichever is larger.
std::vector<int32_t> ClickRanges(TTreeFr& Frame, const std::string& Steps) {
  std::vector<int32_t> Ranges;
  for (const char Step : Steps) {
    (Step == '+' ? Frame.ZoomInBtn : Frame.ZoomOutBtn)->click();
    Ranges.push_back(Frame.ScrollBox1->HorzRange());
    EXPECT_EQ(Frame.PaintBox->width(), std::max(Ranges.back(), Frame.ScrollBox1->ClientWidth()));
  }
  return Ranges;
}

TEST_F(TreeFrTest, ZoomButtons) {
  SetView(600);
  Frame.LoadTree(WorkedExample(), 10);
  // Each click multiplies the width by 1.5.
  EXPECT_EQ(ClickRanges(Frame, "+++"), (std::vector<int32_t>{900, 1350, 2025}));
  QApplication::processEvents();
  EXPECT_TRUE(Frame.ScrollBox1->horizontalScrollBar()->isVisible());
  EXPECT_EQ(Frame.ScrollBox1->VertRange(), 210);  // untouched
  TRect R{};
  // 2025 pixels for 100 units are 20.25 a unit, so the edges at 60 and 90 units fall on 1215 and
  // 1822.5.
  Frame.GetItemRect(3, R);  // the scale follows the surface
  EXPECT_EQ(R.Left, 1215);
  EXPECT_EQ(R.Right, 1822);  // 1822.5 goes to the even neighbour
  // Each click divides by 1.5 and stops at the view's width, so the fourth one changes nothing.
  EXPECT_EQ(ClickRanges(Frame, "----"), (std::vector<int32_t>{1350, 900, 600, 600}));
  QApplication::processEvents();
  EXPECT_FALSE(Frame.ScrollBox1->horizontalScrollBar()->isVisible());

  SetView(601);
  Frame.LoadTree(WorkedExample(), 10);
  // Zooming drops fractions, unlike the rounding of block edges: 901.5 gives 901, 1351.5 gives
  // 1351 and 1351 / 1.5 gives 900. The last step would be 600, below the view, so it ends at 601.
  EXPECT_EQ(ClickRanges(Frame, "++--"), (std::vector<int32_t>{901, 1351, 900, 601}));
}

TEST_F(TreeFrTest, ZoomKeepsTheScrollPositionWhileValid) {
  SetView(600);
  Frame.LoadTree(WorkedExample(), 10);
  ClickRanges(Frame, "+++");
  QScrollBar* Bar = Frame.ScrollBox1->horizontalScrollBar();
  // Valid at this zoom, where the bar reaches 2025 - 600 = 1425.
  Bar->setValue(500);
  EXPECT_EQ(Frame.PaintBox->x(), -500);  // content coordinates stay the surface's own
  Frame.ZoomOutBtn->click();             // 1350: up to 750 is valid
  EXPECT_EQ(Bar->value(), 500);
  Frame.ZoomOutBtn->click();  // 900: clamped to 300
  EXPECT_EQ(Bar->value(), 300);
  EXPECT_EQ(Frame.PaintBox->x(), -300);
}

TEST_F(TreeFrTest, LoadTreeAfterZoomFitsAgain) {
  SetView(600);
  Frame.LoadTree(WorkedExample(), 10);
  // Leaves a range of 1350, which the next load must bring back to the view's 600.
  ClickRanges(Frame, "++");
  Frame.LoadTree(WorkedExample(), 10);
  EXPECT_EQ(Frame.ScrollBox1->HorzRange(), 600);
  EXPECT_EQ(Frame.PaintBox->width(), 600);
  QApplication::processEvents();
  EXPECT_FALSE(Frame.ScrollBox1->horizontalScrollBar()->isVisible());
}

// A resize changes no range; the surface follows the view.
TEST_F(TreeFrTest, ResizeKeepsTheRanges) {
  SetView(600);
  Frame.LoadTree(WorkedExample(), 10);
  Frame.ZoomInBtn->click();  // 900
  SetView(1000);
  EXPECT_EQ(Frame.ScrollBox1->HorzRange(), 900);
  EXPECT_EQ(Frame.ScrollBox1->VertRange(), 210);
  EXPECT_EQ(Frame.PaintBox->width(), 1000);
  EXPECT_FALSE(Frame.ScrollBox1->horizontalScrollBar()->isVisible());
  // From a view wider than the range, "+" starts at the view and "-" stops there.
  EXPECT_EQ(ClickRanges(Frame, "+--"), (std::vector<int32_t>{1500, 1000, 1000}));

  // Loading fits the range to the present view of 1000; the narrower view that follows leaves it
  // there.
  Frame.LoadTree(WorkedExample(), 10);
  SetView(400);
  EXPECT_EQ(Frame.ScrollBox1->HorzRange(), 1000);
  EXPECT_EQ(Frame.PaintBox->width(), 1000);
  EXPECT_TRUE(Frame.ScrollBox1->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(Frame.ScrollBox1->verticalScrollBar()->isVisible());
  // The part out of view, 1000 - 400.
  EXPECT_EQ(Frame.ScrollBox1->horizontalScrollBar()->maximum(), 600);
  // The client size has to follow the viewport, which the horizontal bar has just made lower.
  EXPECT_EQ(Frame.ScrollBox1->ClientWidth(), Frame.ScrollBox1->viewport()->width());
  EXPECT_EQ(Frame.ScrollBox1->ClientHeight(), Frame.ScrollBox1->viewport()->height());
}

}  // namespace
