// Proximity checks: pairs within a distance in words, sentences, paragraphs
// or anywhere in the document, within one section and across sections.
#include <gtest/gtest.h>

#include "highlight_test_support.h"
#include "koru/markup/prox_hit.h"
#include "koru/markup/velt_html_output.h"

#include <algorithm>

namespace koru::markup {
namespace {

using testing::MakeCheck;
using testing::MakeHighlighter;
using testing::ProxCopy;

constexpr int kPara = ProxHit::kUnitParagraph;
constexpr int kSent = ProxHit::kUnitSentence;
constexpr int kWord = ProxHit::kUnitWord;
constexpr int kField = ProxHit::kUnitField;

struct Case {
  const char* html;
  const char* first;
  const char* second;
  int unit;
  int distance;
  bool ordered;
  const char* copy;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(ProxCopy(c.html, c.first, c.second, c.unit, c.distance, c.ordered), c.copy)
        << c.html << " / " << c.first << " " << c.second << " unit " << c.unit << " distance "
        << c.distance << (c.ordered ? " ordered" : "");
}

TEST(ProxCheck, PairsWithinOneSection) {
  RunCases({
      // Ordered: the second term after the first.
      {"<p>cat a dog x</p>", "cat", "dog", kWord, 3, true, "<p>[cat]{1}  a [dog]{2}  x</p>"},
      {"<p>dog a cat x</p>", "cat", "dog", kWord, 3, true, "<p>dog a cat x</p>"},
      {"<p>dog a cat x</p>", "cat", "dog", kWord, 3, false, "<p>[dog]{1}  a [cat]{2}  x</p>"},
      {"<p>cat a b c d dog</p>", "cat", "dog", kWord, 4, false, "<p>cat a b c d dog</p>"},
      {"<p>cat a b c dog</p>", "cat", "dog", kWord, 4, false, "<p>[cat]{1}  a b c [dog]{2} </p>"},
      // Words in different sentences never pair, whatever their numbers.
      {"<p>the cat. dog x</p>", "cat", "dog", kWord, 5, false, "<p>the cat. dog x</p>"},
      // Sentences need the same paragraph; paragraphs need nothing more.
      {"<p>cat x\n</p><p>dog</p>", "cat", "dog", kSent, 3, false, "<p>cat x\n</p><p>dog</p>"},
      {"<p>cat x</p><p>dog</p>", "cat", "dog", kPara, 1, false,
       "<p>[cat]{1}  x</p><p>[dog]{2} </p>"},
      {"<p>cat x</p><p>y</p><p>dog</p>", "cat", "dog", kPara, 1, false,
       "<p>cat x</p><p>y</p><p>dog</p>"},
      // A word matching both terms pairs with itself (difference 0).
      {"<p>a cats b</p>", "cat*", "*s", kWord, 1, true, "<p>a [cats]{1}  b</p>"},
      // Wildcards; every word of a term near one of the other is marked.
      {"<p>cat dog cow dogs</p>", "c*", "dog*", kWord, 1, false,
       "<p>[cat dog cow dogs]{1} </p>"},
  });
}

TEST(ProxCheck, PairsAcrossSections) {
  RunCases({
      // Word numbers overlap at a boundary: a word split off by a bold
      // element stands at distance 0 from the one before it (/0w, stored
      // distance 1).
      {"<p>x cat<b>dog</b> y</p>", "cat", "dog", kWord, 1, true,
       "<p>x [cat]{1} <b>[dog]{2} </b> y</p>"},
      {"<p>x dog<b>cat</b> y</p>", "cat", "dog", kWord, 1, true, "<p>x dog<b>cat</b> y</p>"},
      {"<p>x dog<b>cat</b> y</p>", "cat", "dog", kWord, 1, false,
       "<p>x [dog]{1} <b>[cat]{2} </b> y</p>"},
      // A tag between two words does not bring them closer: /1w (stored 2)
      // pairs neighbours only, with or without the bold element.
      {"<p>cat a b dog</p>", "cat", "dog", kWord, 2, false, "<p>cat a b dog</p>"},
      {"<p>cat a b <b>dog</b></p>", "cat", "dog", kWord, 2, false, "<p>cat a b <b>dog</b></p>"},
      {"<p>dog a b <b>cat</b></p>", "cat", "dog", kWord, 2, false, "<p>dog a b <b>cat</b></p>"},
      {"<p>cat a <b>dog</b></p>", "cat", "dog", kWord, 2, false,
       "<p>[cat]{1}  a <b>[dog]{2} </b></p>"},
      {"<p>cat a b <b>c</b> dog</p>", "cat", "dog", kWord, 4, true,
       "<p>[cat]{1}  a b <b>c</b> [dog]{2} </p>"},
      // Same sentence, distance 0, in three sections.
      {"<p>the <b>cat</b> and dog</p>", "cat", "dog", kSent, 0, true,
       "<p>the <b>[cat]{1} </b> and [dog]{2} </p>"},
      {"<p>the <b>cat</b> and dog</p>", "cat", "dog", kPara, 0, false,
       "<p>the <b>[cat]{1} </b> and [dog]{2} </p>"},
      // Many sections between the two words, all within the distance.
      // cat 0, a 1 | b 1, c 2 | d 2, dog 3.
      {"<p>cat a <i>b c</i> d dog</p>", "cat", "dog", kWord, 3, true,
       "<p>[cat]{1}  a <i>b c</i> d [dog]{2} </p>"},
      {"<p>cat a <i>b c</i> d dog</p>", "cat", "dog", kWord, 2, true,
       "<p>cat a <i>b c</i> d dog</p>"},
      // The field unit pairs anywhere in the document.
      {"<h1>cat</h1><p>a. b.</p><p>c</p><p>x dog</p>", "cat", "dog", kField, 0, false,
       "<h1>[cat]{1} </h1><p>a. b.</p><p>c</p><p>x [dog]{2} </p>"},
      {"<h1>dog</h1><p>a</p><p>x cat</p>", "cat", "dog", kField, 0, true,
       "<h1>dog</h1><p>a</p><p>x cat</p>"},
  });
}

TEST(ProxCheck, HeldSectionsComeOutInDocumentOrder) {
  auto h = MakeHighlighter();
  h->AddProximity(MakeCheck("cat", "dog", kPara, 1, false));
  h->AddTerm(std::make_unique<HighlightTerm>("x", 0));
  // The first section waits for the pair; later text queues behind it.
  ASSERT_EQ(h->ParseBuffer("<body><p>x cat</p><p>x a dog</p><p>x</p>"), 1);
  const std::string copy = h->GetCopy();
  EXPECT_EQ(copy.substr(copy.find("<body>")),
            "<body><p>[x cat]{1} </p><p>[x]{2}  a [dog]{3} </p><p>[x]{4} </p></body>");
  EXPECT_EQ(h->GetHighlightCount(), 4);
}

// Records, after each section, the hits its check keeps and the items its
// output holds back.
struct Probe : VeltHTMLParseHighlight {
  Probe(std::unique_ptr<ProxCheck> check) {
    testing::LoadPublicationTags(*this);
    auto out = CreateOutput();
    out->InitBuffer();
    SetOutput(std::move(out));
    SetOutputEnabled(true);
    SetSectionsEnabled(true);
    testing::SetMarkers();
    AddProximity(std::move(check));
  }
  void OnSection(std::unique_ptr<VeltSection> s) override {
    VeltHTMLParseHighlight::OnSection(std::move(s));
    kept.push_back(GetProximity().front()->HitCount());
    pending.push_back(GetOutput()->PendingCount());
  }
  std::vector<std::size_t> kept, pending;
};

TEST(ProxCheck, SectionsAreHeldOnlyWhileALaterWordCanPair) {
  Probe p(MakeCheck("cat", "dog", kWord, 2, true));
  ASSERT_EQ(p.ParseBuffer("<p>a b cat</p><p>w w w w w</p>"), 1);
  EXPECT_EQ(p.kept, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(p.pending, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(p.GetCopy(), "<p>a b cat</p><p>w w w w w</p>");
}

TEST(ProxCheck, KeptHitsStayFewInOneLongParagraph) {
  // Every hit of one paragraph may pair with every later one; kept are only
  // each term's latest hit and the hits still waiting for a partner.
  Probe p(MakeCheck("cat", "dog", kPara, 0, false));
  std::string html = "<body><p>cat";
  for (int i = 0; i < 300; ++i) html += " <b>cat</b> dog";
  ASSERT_EQ(p.ParseBuffer(html + "</p>"), 1);
  EXPECT_LE(*std::max_element(p.kept.begin(), p.kept.end()), 2u);
  EXPECT_EQ(p.GetHighlightCount(), 601);
  EXPECT_EQ(p.GetProximity().front()->HitCount(), 0u);
  EXPECT_EQ(p.GetOutput()->PendingCount(), 0u);
}

TEST(ProxCheck, FromTheProximityOperatorOfAQuery) {
  // "cat /3w- dog": distance 3 + 1, unit word, the second term first.
  auto check = ProxCheck::FromOperator("Cat", 0, "dog", 2, 4u | (4u << 11) | (2u << 14));
  ASSERT_EQ(check->GetTerms().size(), 2u);
  EXPECT_EQ(check->GetTerms()[0]->GetPattern(), "dog");
  EXPECT_EQ(check->GetTerms()[1]->GetPattern(), "cat");
  EXPECT_EQ(check->GetField(), 2);
  EXPECT_EQ(check->GetUnit(), kWord);
  EXPECT_EQ(check->GetDistance(), 4);
  EXPECT_TRUE(check->IsOrdered());
  auto either = ProxCheck::FromOperator("cat", 0, "dog", 0, 2u | (3u << 11));
  EXPECT_EQ(either->GetTerms()[0]->GetPattern(), "cat");
  EXPECT_EQ(either->GetUnit(), kSent);
  EXPECT_FALSE(either->IsOrdered());

  auto h = MakeHighlighter();
  h->AddProximity(ProxCheck::FromOperator("cat", 0, "dog", 0, 4u | (4u << 11) | (2u << 14)));
  ASSERT_EQ(h->ParseBuffer("<p>cat a dog. dog a b c cat</p>"), 1);
  EXPECT_EQ(h->GetCopy(), "<p>cat a dog. [dog]{1}  a b c [cat]{2} </p>");
}

TEST(ProxCheck, ChecksWithFewerThanTwoTermsMarkNothing) {
  std::vector<std::unique_ptr<HighlightTerm>> one;
  one.push_back(std::make_unique<HighlightTerm>("cat", 4));
  auto h = MakeHighlighter();
  auto check = std::make_unique<ProxCheck>(std::move(one), kWord, 5, false);
  EXPECT_EQ(check->GetField(), 4);
  h->AddProximity(std::move(check));
  h->AddProximity(std::make_unique<ProxCheck>(std::vector<std::unique_ptr<HighlightTerm>>{}, kWord, 5, false));
  EXPECT_EQ(h->GetProximity().back()->GetField(), -1);
  ASSERT_EQ(h->ParseBuffer("<p>cat cat</p>"), 1);
  EXPECT_EQ(h->GetCopy(), "<p>cat cat</p>");
}

}  // namespace
}  // namespace koru::markup
