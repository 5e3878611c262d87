// Page-number, numeric-range and date searches over the numeric index of
// indexer-written textbases, against the values the generated texts were
// given; values chained over several entries, the value offset of textbases
// dated after 930221, and a damaged index.
#include "numeric_search.h"

#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "dict_tables.h"
#include "engine_state.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace {

using koru::indexer::Corpus;
using koru::indexer::TextBuilder;
using Texts = std::set<std::uint32_t>;

// The scratch and spill files stay in the folder of the first start-up of
// the process, so it must outlive every test.
const std::string& scratch_folder() {
  static const koru::testing::TempDir dir;
  static const std::string path = dir.str();
  return path;
}

// Field numbers of the corpus; kPage and kDate are given the page and date roles below, kNum the
// numeric-field rule, and kBody holds the one word that every text shares.
constexpr int kPage = 1, kDate = 2, kNum = 3, kBody = 4;
constexpr std::uint32_t kCommon = 777;  // a value held by many texts

// Values given to one text; entry i of values_ belongs to text number i + 1.
struct Values {
  std::uint32_t page, num;
  std::uint16_t date;
};

class NumericSearch : public ::testing::Test {
 protected:
  // Seeded with 4 each time, so equal counts always give the same texts and values; values is
  // appended to, never cleared.
  static Corpus corpus(std::vector<Values>& values, int texts) {
    Corpus c;
    c.name = "NUMB";
    c.fields.define(kPage, {true, 0, "Page", "page", {}});
    c.fields.define(kDate, {true, 0, "Date", "date", {}});
    c.fields.define(kNum, {true, velt::kRuleNumField, "Num", "num", {}});
    c.fields.define(kBody, {true, 0, "Body", "body", {}});
    c.fields.set_role(velt::kRolePage, kPage);
    c.fields.set_role(velt::kRoleDate, kDate);
    std::mt19937 rng(4);
    // The highest value the index holds, below the key its chains may need.
  const std::uint32_t spread[] = {0, 1, 5, 9, 10, kCommon, 65535, 65536, 4294967293u};
    for (int t = 0; t < texts; ++t) {
      TextBuilder b(c.fields);
      b.add_text(kBody, "text");
      Values v;
      v.page = rng() % 400;
      // About one text in three takes a value from spread and about one in three takes kCommon, so
      // 3000 texts give near 1000 holders of kCommon, which is more than the 500 asked for at the
      // end of the ranges test.
      v.num = rng() % 3 == 0 ? spread[rng() % 9] : (rng() % 2 == 0 ? kCommon : rng() % 100000);
      // One text from 1940, the rest in the nineties.
      const int year = t == 7 ? 1940 : 1990 + static_cast<int>(rng() % 10);
      const int month = 1 + static_cast<int>(rng() % 12), day = 1 + static_cast<int>(rng() % 28);
      // Packed the same way as the bounds in the date test, so the two can be compared directly.
      v.date = koru::indexer::pack_date(year, month, day);
      b.add_page(v.page);
      b.add_number(kNum, v.num);
      b.set_date(year, month, day);
      c.texts.push_back(b.finish());
      values.push_back(v);
    }
    return c;
  }

  void open(const Corpus& c, const koru::indexer::IndexLayout& layout = {},
            const std::function<void(const std::filesystem::path&)>& change = {}) {
    name_ = c.name;
    ::setenv(c.name.c_str(), scratch_folder().c_str(), 1);
    auto writers = koru::indexer::complete_textbase_writers();
    // A new folder for each build, so a second open in one test never writes over files the engine
    // still has open.
    const std::filesystem::path tb = dir_.path() / ("tb" + std::to_string(++builds_));
    const auto r = koru::indexer::write_textbase(c, tb.string(), writers, layout);
    ASSERT_TRUE(r.ok) << r.error;
    // Runs after the files are written and before the engine starts, so whatever it damages or
    // redates is what the engine sees.
    if (change) change(tb);
    if (started_) velt::engine_uninit(velt::kTextbaseHandle);
    // Tables loaded for an earlier textbase must not serve this one.
    velt::dict_unload_tables();
    const std::string def = (tb / koru::indexer::definition_file_name(c)).string();
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    ASSERT_EQ(1, velt::engine_init(def.c_str(), &none, (tb.string() + "/").c_str()));
    started_ = true;
  }
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv(name_.c_str());
  }
  Texts search(const std::string& query, std::uint8_t field) {
    const VELT_RESULTLIST list = VELT_search(1, query.c_str(), field);
    Texts out;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) out.insert(VELT_gettextno(list, i));
    VELT_resultlist_destroy(list);
    return out;
  }
  // Gives the expected answer: the 1-based text numbers whose values keep accepts.
  Texts where(const std::function<bool(const Values&)>& keep) const {
    Texts out;
    for (std::size_t i = 0; i < values_.size(); ++i)
      if (keep(values_[i])) out.insert(static_cast<std::uint32_t>(i + 1));
    return out;
  }

  koru::testing::TempDir dir_;
  std::vector<Values> values_;
  std::string name_;
  int builds_ = 0;
  bool started_ = false;
};

TEST_F(NumericSearch, PageNumbers) {
  open(corpus(values_, 3000));
  // Pages are drawn below 400, so 400 must find nothing.
  for (std::uint32_t p : {0u, 1u, 12u, 200u, 399u, 400u}) {
    const Texts want = where([p](const Values& v) { return v.page == p; });
    EXPECT_EQ(search(std::to_string(p), kPage), want) << p;
  }
  EXPECT_EQ(search(" 12 ", kPage), where([](const Values& v) { return v.page == 12; }));
  // A rejected query makes VELT_search return 0 in place of a result list.
  EXPECT_EQ(0, VELT_search(1, "12a", kPage)) << "not a page number";
  EXPECT_EQ(0, VELT_search(1, "", kPage));
  EXPECT_EQ(0, VELT_search(1, "99999999999", kPage)) << "too large to be a page";
}

TEST_F(NumericSearch, RangesIncludeAndExcludeTheirBounds) {
  // Short records: values with many texts chain over several entries, of
  // which the walk must read only the last.
  koru::indexer::IndexLayout layout;
  // With records this short, a value held by many texts, such as kCommon, has to be chained over
  // several entries.
  layout.record_limit = 40;
  layout.page_bytes = 2048;
  open(corpus(values_, 3000), layout);
  using V = const Values&;
  struct Case {
    const char* query;
    std::function<bool(V)> keep;
  };
  // Each bound can be given in several spellings: ">5" and "5<" both mean above 5; "-5", "<5" and
  // "5>" all mean below 5; and "5-" means 5 or more.
  const Case cases[] = {
      {"5-9", [](V v) { return v.num >= 5 && v.num <= 9; }},
      {"5", [](V v) { return v.num == 5; }},
      {"777", [](V v) { return v.num == kCommon; }},
      {">5", [](V v) { return v.num > 5; }},
      {"5<", [](V v) { return v.num > 5; }},
      {"-5", [](V v) { return v.num < 5; }},
      {"<5", [](V v) { return v.num < 5; }},
      {"5>", [](V v) { return v.num < 5; }},
      {"5-", [](V v) { return v.num >= 5; }},
      {"0", [](V v) { return v.num == 0; }},
      {"<1", [](V v) { return v.num == 0; }},
      {"776-778", [](V v) { return v.num >= 776 && v.num <= 778; }},
      {"778-99999", [](V v) { return v.num >= 778 && v.num <= 99999; }},
      {"65535-65536", [](V v) { return v.num == 65535 || v.num == 65536; }},
      {"4294967293", [](V v) { return v.num == 4294967293u; }},
      {">4294967292", [](V v) { return v.num > 4294967292u; }},
  };
  for (const Case& k : cases) {
    const Texts want = where(k.keep);
    EXPECT_EQ(search(k.query, kNum), want) << k.query;
    // With field 0 the "num:" prefix picks the field by its name and should give the same texts.
    EXPECT_EQ(search(std::string("num:") + k.query, 0), want) << "num:" << k.query;
  }
  EXPECT_EQ(search("num:5-9 or num:777", 0),
            where([](V v) { return (v.num >= 5 && v.num <= 9) || v.num == kCommon; }));
  // Shows that the corpus really does chain kCommon, which is what the short records are there
  // for.
  EXPECT_GT(where([](V v) { return v.num == kCommon; }).size(), 500u);
}

TEST_F(NumericSearch, Dates) {
  open(corpus(values_, 2000));
  using koru::indexer::pack_date;
  using V = const Values&;
  const std::uint16_t from = pack_date(1993, 2, 1), to = pack_date(1995, 6, 30);
  EXPECT_EQ(search("1/2/93-30/6/95", kDate), where([&](V v) { return v.date >= from && v.date <= to; }));
  EXPECT_EQ(search("#1.2.1993-30.6.1995", kDate), search("@1/2/93-30/6/95", kDate));
  EXPECT_EQ(search("1/2/93-", kDate), where([&](V v) { return v.date >= from; }));
  // No first date: the search starts with 1948, after the text of 1940.
  const Texts before = where([&](V v) { return v.date <= to && v.date >= 24576; });
  EXPECT_EQ(search("-30/6/95", kDate), before);
  // Text 8 is the one from 1940, which the open lower bound must leave out.
  EXPECT_FALSE(before.count(8));
  // Adding an explicit 1940 range brings text 8 back, so together the two give every date up to
  // the bound.
  EXPECT_EQ(search("@-30/6/95 or @1/1/40-31/12/40", 0), where([&](V v) { return v.date <= to; }));
  // A range whose end lies before its start is rejected.
  EXPECT_EQ(0, VELT_search(1, "30/6/95-1/2/93", kDate)) << "a range that ends before it starts";
  EXPECT_EQ(0, VELT_search(1, "soon", kDate));
}

TEST_F(NumericSearch, StoredValuesFollowTheTextbaseDate) {
  std::vector<Values> values;
  const Corpus c = corpus(values, 500);
  values_ = values;
  const Texts page12 = where([](const Values& v) { return v.page == 12; });
  const Texts page11 = where([](const Values& v) { return v.page == 11; });
  // If pages 11 and 12 had the same texts, the one-higher lookup below could not be seen.
  ASSERT_NE(page12, page11);
  // Values stored as they are, in a textbase dated 1992: no offset.
  koru::indexer::IndexLayout plain;
  // Values are stored exactly as given, so only the textbase date decides whether the engine
  // shifts them.
  plain.stored_value_offset = 0;
  auto date_1992 = [](const std::filesystem::path& tb) {
    const auto preload = tb / koru::indexer::component_file_name(velt::kCompPreload, 0);
    const timeval times[2] = {{708000000, 0}, {708000000, 0}};  // June 1992
    // Sets both access and modification time of the preload file, which is what textbase_date is
    // checked against next.
    ASSERT_EQ(0, ::utimes(preload.c_str(), times));
  };
  open(c, plain, date_1992);
  EXPECT_LT(velt::textbase_date(), velt::kValueOffsetDate);
  EXPECT_EQ(search("12", kPage), page12);
  // The same values in a newer textbase are looked for one higher.
  open(c, plain);
  EXPECT_GT(velt::textbase_date(), velt::kValueOffsetDate);
  EXPECT_EQ(search("11", kPage), page12);
  // A low bound at the very top has nothing above it, rather than wrapping.
  velt::NumericRange top;
  top.low = std::numeric_limits<std::uint32_t>::max();
  top.flags = velt::kRangeLowIn | velt::kRangeHighIn;
  EXPECT_EQ(velt::numeric_search(kNum, top), nullptr);
}

TEST_F(NumericSearch, DamagedIndexFindsNoWrongText) {
  std::vector<Values> values;
  const Corpus c = corpus(values, 1500);
  values_ = values;
  auto rewrite = [](std::function<void(std::string&)> change) {
    return [change](const std::filesystem::path& tb) {
      // Only the numeric index file of kNum is damaged; all other files stay as written.
      const auto file = tb / koru::indexer::component_file_name(velt::kCompNumb, kNum);
      std::string bytes = koru::testing::read_file(file);
      change(bytes);
      std::ofstream(file, std::ios::binary | std::ios::trunc)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
  };
  // Cut-short files lose texts but never gain any; bytes overwritten inside
  // the records cannot be told from real ones, so of those only a clean
  // answer is asked.
  struct Damage {
    const char* what;
    std::function<void(std::string&)> change;
    bool cut;
  };
  const Damage damages[] = {
      {"cut in half", [](std::string& s) { s.resize(s.size() / 2); }, true},
      {"cut after the directory", [](std::string& s) { s.resize(3000); }, true},
      {"one byte left", [](std::string& s) { s.resize(1); }, true},
      {"bytes overwritten",
       [](std::string& s) {
         // Starts at byte 2048, the page size set below, so the first page stays as written.
         for (std::size_t i = 2048; i < s.size(); i += 7) s[i] = '\xFF';
       },
       false},
      {"all bytes 0xFF", [](std::string& s) { s.assign(s.size(), '\xFF'); }, false},
  };
  koru::indexer::IndexLayout layout;
  layout.record_limit = 40;
  layout.page_bytes = 2048;
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    open(c, layout, rewrite(d.change));
    for (const char* q : {"0-99999", "777", ">65535", "5-"}) {
      const auto r = velt::numeric_range_parse(q);
      const Texts want = where([&](const Values& v) {
        // Bit 1 of flags decides whether low itself counts and bit 2 whether high does, so the
        // expected set follows the parsed range exactly.
        return v.num >= r->low && v.num <= r->high && (v.num != r->low || (r->flags & 1)) &&
               (v.num != r->high || (r->flags & 2));
      });
      for (auto t : search(q, kNum)) {
        // Whatever the damage, no text number may lie outside the corpus.
        EXPECT_TRUE(t >= 1 && t <= values_.size()) << q << " text " << t;
        // Only a file that was cut short must give a subset of the right texts.
        if (d.cut) {
          EXPECT_TRUE(want.count(t)) << q << " text " << t;
        }
      }
    }
  }
}

}  // namespace
