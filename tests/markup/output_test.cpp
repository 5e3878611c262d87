// Output writers: the growing buffer, the pending queue behind locked
// sections, anchor numbering and the file target.
#include <gtest/gtest.h>

#include "koru/markup/velt_html_output.h"
#include "koru/markup/velt_section.h"
#include "koru/markup/velt_xml_section.h"
#include "markup_test_support.h"

namespace koru::markup {
namespace {

TEST(VeltOutput, BufferDoublesWhenTheTextWouldFillIt) {
  VeltOutput out;
  // With no buffer and no file, the write still reports success but stores nothing.
  EXPECT_EQ(out.WriteRaw("nowhere"), 1);  // neither buffer nor file
  EXPECT_EQ(out.GetLength(), 0u);
  out.InitBuffer();
  // The buffer starts at 100 bytes.
  EXPECT_EQ(out.GetCapacity(), 100u);
  std::string hundred(100, 'x');
  // Exactly 100 bytes leave no room for the terminating zero, so the capacity doubles to 200.
  ASSERT_EQ(out.Write(hundred), 1);
  EXPECT_EQ(out.GetCapacity(), 200u);
  EXPECT_EQ(out.GetBuffer()[100], '\0');
  EXPECT_EQ(out.GetContent(), hundred);

  std::string big(1000, 'y');
  out.Write(big);
  // Doubling goes 200, 400, 800, 1600, because 1100 bytes plus the terminator do not fit in 800.
  EXPECT_EQ(out.GetCapacity(), 1600u);
  EXPECT_EQ(out.GetLength(), 1100u);

  out.Reset();  // empties, keeps the capacity
  EXPECT_EQ(out.GetLength(), 0u);
  EXPECT_EQ(out.GetCapacity(), 1600u);
  EXPECT_STREQ(out.GetBuffer(), "");
  // An empty queue flushes successfully.
  EXPECT_EQ(out.FlushPending(), 1);
}

TEST(VeltOutput, BinaryContentKeepsItsLength) {
  VeltOutput out;
  out.InitBuffer();
  out.Write(std::string("a\0b", 3));
  // The content is taken by length, so the embedded zero byte does not cut it short.
  EXPECT_EQ(out.GetContent(), std::string("a\0b", 3));
}

TEST(VeltOutput, LockedSectionHoldsBackEverythingAfterIt) {
  VeltOutput out;
  out.InitBuffer();
  out.Write("<p>");
  auto* first = new VeltSection(&out, "one");
  auto* second = new VeltSection(&out, "two");
  first->AddRef();
  second->AddRef();
  // Writing a locked section that still has a reference holds it in the queue, and every later
  // write waits behind it.
  out.WriteSection(first, true);
  out.Write("<b>");
  out.WriteSection(second, true);
  out.Write("</b>");
  EXPECT_EQ(out.GetContent(), "<p>");
  // Four items are waiting: first, "<b>", second, "</b>".
  EXPECT_EQ(out.PendingCount(), 4u);

  second->Release();  // the first still blocks the queue
  EXPECT_EQ(out.GetContent(), "<p>");
  // Once the head of the queue is released, all the items come out in the order they were written.
  first->Release();
  EXPECT_EQ(out.GetContent(), "<p>one<b>two</b>");
  EXPECT_EQ(out.PendingCount(), 0u);
}

TEST(VeltOutput, DroppingTheQueueLeavesReferencedSectionsAlive) {
  // A hit elsewhere still holds the section when the writer starts a new
  // document: the section must survive until that hit lets it go.
  VeltOutput out;
  out.InitBuffer();
  auto* held = new VeltSection(&out, "held");
  held->AddRef();
  out.WriteSection(held, true);
  out.Reset();
  EXPECT_EQ(out.PendingCount(), 0u);
  // The writer detaches the section, so its later Release does not reach the writer's dropped
  // queue.
  EXPECT_EQ(held->GetOwner(), nullptr);
  held->Release();  // deletes itself; the sanitizer run would catch a leak or a double free
}

TEST(VeltOutput, UnknownItemTypeIsReported) {
  // The capture must exist before the output writes, so that the report lands in its file.
  testing::TraceCapture trace;
  VeltOutput out;
  VeltOutput::InternalItem item;
  item.m_nType = 7;
  EXPECT_EQ(out.WriteItem(item), 0);
  EXPECT_NE(trace.Text().find("Unknown type 7 in InternalItem structure!"), std::string::npos);
}

TEST(VeltOutput, WritesToAFileAndReportsFailures) {
  koru::testing::TempDir dir;
  std::string path = (dir.path() / "copy.html").string();
  {
    VeltOutput out;
    ASSERT_EQ(out.OpenFile(path, true), 1);
    // With both a file and a buffer, writes go to each of them.
    out.InitBuffer();
    out.Write("<html>");
    EXPECT_EQ(out.Finish(true), 1);
    EXPECT_EQ(out.GetContent(), "<html>");
  }
  EXPECT_EQ(koru::testing::read_file(path), "<html>");
  {
    VeltOutput out;  // without create: written from the start, the rest kept
    ASSERT_EQ(out.OpenFile(path, false), 1);
    // "<x" overwrites the first two bytes of "<html>", which gives "<xtml>".
    out.Write("<x");
  }
  EXPECT_EQ(koru::testing::read_file(path), "<xtml>");

  testing::TraceCapture trace;
  VeltOutput out;
  // A path inside a directory that does not exist cannot be created, so the open fails and the
  // failure is traced.
  EXPECT_EQ(out.OpenFile((dir.path() / "no" / "such.html").string(), true), 0);
  EXPECT_NE(trace.Text().find("Cannot open output file"), std::string::npos);
  // Without create, a missing file is not opened.
  EXPECT_EQ(out.OpenFile((dir.path() / "missing.html").string(), false), 0);
}

TEST(VeltOutput, FinishFailsWhileASectionIsLocked) {
  VeltOutput out;
  out.InitBuffer();
  auto* s = new VeltSection(&out, "x");
  s->AddRef();
  out.WriteSection(s, true);
  // Finishing fails while the locked section blocks the queue, and succeeds once it is released.
  EXPECT_EQ(out.Finish(true), 0);
  s->Release();
  EXPECT_EQ(out.Finish(true), 1);
  EXPECT_EQ(out.GetContent(), "x");
}

class HtmlOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The markers are static and shared by every section, so TearDown clears them to keep other
    // tests unaffected.
    VeltXMLSection::s_strStart = "<b>";
    VeltXMLSection::s_strEnd = "</b>";
    // "%d" becomes the anchor's number.
    VeltXMLSection::s_strAnchor = "<a name=\"HLN%d\"></a>";
    out_.InitBuffer();
  }
  void TearDown() override {
    VeltXMLSection::s_strStart.clear();
    VeltXMLSection::s_strEnd.clear();
    VeltXMLSection::s_strAnchor.clear();
  }
  // A section with the words at HITS marked.
  std::unique_ptr<VeltXMLSection> Section(const std::string& text, std::vector<int> hits) {
    auto s = std::make_unique<VeltXMLSection>(&out_, text);
    s->Split();
    // Words() gives const access, so the cast is needed to set the hit flag.
    for (int i : hits) const_cast<SectionWord&>(s->Words()[static_cast<std::size_t>(i)]).m_bHit = true;
    return s;
  }
  VeltHTMLOutput out_;
};

TEST_F(HtmlOutput, AnchorsAreNumberedThroughTheDocument) {
  out_.WriteSection(Section("a b c d", {0, 2}));
  // A section with no words adds no anchor, and numbering continues in the third section with 3.
  out_.WriteSection(Section(" ", {}));
  out_.WriteSection(Section("x y.", {1}));
  EXPECT_EQ(out_.GetHighlights(), 3);
  EXPECT_EQ(out_.GetContent(),
            "<b>a</b><a name=\"HLN1\"></a>  b <b>c</b><a name=\"HLN2\"></a>  d "
            "x <b>y.</b><a name=\"HLN3\"></a> ");
  // Reset restarts the anchor numbering at 1.
  out_.Reset();
  out_.WriteSection(Section("z", {0}));
  EXPECT_EQ(out_.GetContent(), "<b>z</b><a name=\"HLN1\"></a> ");
}

TEST_F(HtmlOutput, RunsCoverNeighbouringHitsAndKeepLeadingPunctuation) {
  out_.WriteSection(Section("(one two) & three", {0, 1}));
  // Neighbouring hits share one run and one anchor; "(" stays outside the run and "&" is escaped.
  EXPECT_EQ(out_.GetContent(), "(<b>one two</b><a name=\"HLN1\"></a> ) &amp; three");
}

TEST_F(HtmlOutput, TextRangeMarksWithoutConsumingNumbers) {
  auto s = Section("a <b> c", {1});
  // The range covers words 0 and 1, escapes "<", and numbers its anchor 1 while the section's
  // highlight count stays 0.
  EXPECT_EQ(s->GetTextRange(0, 1), "a &lt;<b>b</b><a name=\"HLN1\"></a> ");
  EXPECT_EQ(s->GetHighlights(), 0);
}

TEST_F(HtmlOutput, MarkupIsAppliedOnceEvenWhenAWriteIsRetried) {
  auto s = Section("a<b", {0});
  s->ApplyMarkup();
  s->ApplyMarkup();
  // A second ApplyMarkup leaves the text as the first one made it.
  EXPECT_EQ(s->Text(), "<b>a</b><a name=\"HLN1\"></a> &lt;b");
}

}  // namespace
}  // namespace koru::markup
