// Damage reports: a missing or damaged component file is reported through
// the error log and hook of the C interface, with the code and the file,
// instead of quietly making searches find less. The textbase is written by
// the indexer; each case damages one file and runs one operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace koru::indexer {
namespace {

namespace fs = std::filesystem;
using koru::testing::TempDir;

Corpus small_corpus() {
  Corpus c;
  c.name = "DAMAGE";
  c.fields.define(1, {true, velt::kRuleProximity | velt::kRuleWildcard, "Title", "", {}});
  c.fields.define(2, {true, velt::kRuleProximity | velt::kRuleWildcard, "Body", "", {}});
  const char* bodies[] = {"alpha beta gamma. delta alpha.", "alpha gamma.", "beta delta epsilon.",
                          "alpha x x x beta.", "gamma delta. alpha beta."};
  int n = 0;
  for (const char* body : bodies) {
    TextBuilder b(c.fields);
    const std::string title = "Paper " + std::to_string(++n);
    b.set_title(title);
    b.add_text(1, title);
    b.add_text(2, body);
    b.end_paragraph();
    b.set_stored("<html><title>" + title + "</title><p>" + body + "</p></html>");
    c.texts.push_back(b.finish());
  }
  return c;
}

struct Logged {
  std::int32_t code;
  std::string file;
};

void remember(std::int32_t code, const char* file, void* context) {
  static_cast<std::vector<Logged>*>(context)->push_back({code, file});
}

class DamageReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("DAMAGE", (dir_.path() / "scratch").c_str(), 1);
    const BuildResult r = write_textbase(small_corpus(), (dir_.path() / "tb").string(),
                                         complete_textbase_writers());
    ASSERT_TRUE(r.ok) << r.error;
    VELT_clear_errors();
    VELT_set_error_hook(remember, &hooked_);
  }
  void TearDown() override {
    VELT_set_error_hook(nullptr, nullptr);
    VELT_uninit(1);
    ::unsetenv("DAMAGE");
  }
  fs::path file(const std::string& name) const { return dir_.path() / "tb" / name; }
  bool start() {
    const std::string definition = (dir_.path() / "tb" / "DAMAGE.ini").string();
    return VELT_init_no_callbacks(definition.c_str(), (dir_.str() + "/tb/").c_str()) == 1;
  }
  std::int32_t count(const char* query, std::uint8_t field = 0) {
    const VELT_RESULTLIST list = VELT_search(1, query, field);
    const std::int32_t n = VELT_countresults(list);
    VELT_resultlist_destroy(list);
    return n;
  }
  // The logged errors about NAME (the end of the file's path).
  std::vector<std::int32_t> codes_for(const std::string& name) const {
    std::vector<std::int32_t> codes;
    for (std::int32_t i = 0; i < VELT_error_count(); ++i) {
      char path[1024];
      const std::int32_t code = VELT_get_error(i, path, sizeof path);
      const std::string p = path;
      if (p.size() >= name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0)
        codes.push_back(code);
    }
    return codes;
  }

  TempDir dir_;
  std::vector<Logged> hooked_;
};

TEST_F(DamageReport, UndamagedTextbaseReportsNothing) {
  ASSERT_TRUE(start());
  EXPECT_EQ(4, count("alpha"));
  EXPECT_EQ(2, count("alpha /1w beta"));
  EXPECT_EQ(3, count("alpha /0s beta"));
  char title[64];
  const VELT_RESULTLIST all = VELT_search(1, "alpha or beta or gamma", 0);
  for (std::int32_t i = 0; i < VELT_countresults(all); ++i) EXPECT_TRUE(VELT_gettitle(all, i, title, 64));
  VELT_TEXT text = VELT_text_load(1, 5, all);
  ASSERT_NE(nullptr, text);
  EXPECT_NE(nullptr, VELT_text_getrawtext(text, 0));
  VELT_text_discard(text);
  VELT_resultlist_destroy(all);
  EXPECT_EQ(0, VELT_error_count());
  EXPECT_EQ(0, VELT_last_error(nullptr, 0));
  EXPECT_TRUE(hooked_.empty());
}

// Each case damages one file: cut to a length (a fraction of its own), or
// removed; then runs one operation, which must report the file.
constexpr double kInLastText = 2;
struct Damage {
  const char* file;
  double keep;  // fraction of the file kept; < 0: removed; kInLastText: cut
                // just before the last byte that is not 0 (inside the last text)
  const char* operation;
  std::function<void()> run;
};

TEST_F(DamageReport, EachDamagedFileIsNamedInTheReport) {
  auto search = [](const char* q) {
    return [q] { VELT_resultlist_destroy(VELT_search(1, q, 0)); };
  };
  auto text = [](std::uint32_t n) {
    return [n] {
      VELT_TEXT t = VELT_text_load(1, n, VELT_RESULTLIST_NEUTRAL);
      if (t != nullptr) VELT_text_getrawtext(t, 0);
      VELT_text_discard(t);
    };
  };
  auto titles = [] {
    const VELT_RESULTLIST all = VELT_search(1, "alpha or beta or gamma", 0);
    char title[64];
    for (std::int32_t i = 0; i < VELT_countresults(all); ++i) VELT_gettitle(all, i, title, 64);
    VELT_resultlist_destroy(all);
  };
  const std::vector<Damage> cases = {
      {"INDEX/TABLES.QRN", -1, "search", search("alpha")},
      {"INDEX/TABLES.QRN", 0.5, "search", search("alpha")},
      {"INDEX/WORDS.QRN", 0.5, "search", search("epsilon")},
      {"INDEX/TREENOS.QRN", 0.0, "search", search("alpha")},
      {"INDEX/WORDTEXT.QRN", 0.0, "search", search("alpha")},
      {"INDEX/ADDRESS.QRN", 0.5, "proximity", search("alpha /1w beta")},
      {"INDEX/LOCATION.QRN", 0.0, "proximity", search("delta /2w epsilon")},
      {"INDEX/SENTENCE.QRN", 0.5, "proximity", search("gamma /0s alpha")},
      {"INDEX/PARAG.QRN", 0.0, "proximity", search("alpha /0p beta")},
      {"TEXT/TEXT0000.QRN", kInLastText, "text", text(5)},
      {"TEXT/TEXT0000.QRN", 0.5, "text", text(5)},
      {"TEXT/HEADER.QRN", 0.0, "titles", titles},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(std::string(d.file) + " " + d.operation);
    const fs::path path = file(d.file);
    const std::string original = koru::testing::read_file(path);
    ASSERT_FALSE(original.empty());
    if (d.keep < 0) {
      fs::remove(path);
    } else if (d.keep == kInLastText) {
      fs::resize_file(path, original.find_last_not_of('\0'));
    } else {
      fs::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(original.size()) * d.keep));
    }
    hooked_.clear();
    ASSERT_TRUE(start());
    VELT_clear_errors();
    d.run();
    const std::vector<std::int32_t> codes = codes_for(d.file);
    EXPECT_FALSE(codes.empty()) << "nothing reported about " << d.file;
    for (std::int32_t code : codes) EXPECT_NE(nullptr, VELT_error_message(code)) << code;
    // The hook saw the same pairs, each once.
    EXPECT_EQ(static_cast<std::size_t>(VELT_error_count()), hooked_.size());
    VELT_uninit(1);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
  }
}

TEST_F(DamageReport, DamageIsReportedAtEverySearchThatMeetsIt) {
  // What a lookup once found sound is not checked again; what it found
  // damaged is, at each search: a dictionary page whose first key is out of
  // order, and address records pointing past the end of the occurrences.
  auto rewrite = [&](const char* name, std::size_t at, std::string_view bytes) {
    std::string data = koru::testing::read_file(file(name));
    ASSERT_GE(data.size(), at + bytes.size());
    data.replace(at, bytes.size(), bytes);
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << data;
  };
  rewrite("INDEX/WORDTEXT.QRN", 2, "\xFF\xFF\xFF\xFF");
  std::string address = koru::testing::read_file(file("INDEX/ADDRESS.QRN"));
  for (std::size_t i = 1032; i + 6 <= address.size(); i += 6) address[i + 5] = '\x7F';
  std::ofstream(file("INDEX/ADDRESS.QRN"), std::ios::binary | std::ios::trunc) << address;
  ASSERT_TRUE(start());
  for (const char* query : {"alpha", "alpha /1w beta"}) {
    const char* damaged = query[5] == '\0' ? "INDEX/WORDTEXT.QRN" : "INDEX/LOCATION.QRN";
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(query) + " " + std::to_string(round));
      VELT_clear_errors();
      count(query);
      EXPECT_FALSE(codes_for(damaged).empty()) << "nothing reported about " << damaged;
    }
  }
}

TEST_F(DamageReport, LogKeepsDistinctPairsInOrderAndClears) {
  fs::remove(file("INDEX/TABLES.QRN"));
  ASSERT_TRUE(start());
  EXPECT_EQ(0, count("alpha"));
  EXPECT_EQ(0, count("beta"));  // the same damage again: no new pair
  ASSERT_EQ(1, VELT_error_count());
  char path[8];  // too small: cut, NUL-terminated
  EXPECT_EQ(VELT_ERROR_MISSING, VELT_get_error(0, path, sizeof path));
  EXPECT_EQ(7u, std::string(path).size());
  char full[1024];
  EXPECT_EQ(VELT_ERROR_MISSING, VELT_last_error(full, sizeof full));
  EXPECT_NE(std::string::npos, std::string(full).find("TABLES.QRN")) << full;
  ASSERT_EQ(1u, hooked_.size());
  EXPECT_EQ(VELT_ERROR_MISSING, hooked_[0].code);
  EXPECT_EQ(full, hooked_[0].file);
  EXPECT_EQ(0, VELT_get_error(1, full, sizeof full));
  EXPECT_STREQ("", full);
  EXPECT_STREQ("the file is missing or cannot be opened", VELT_error_message(VELT_ERROR_MISSING));
  EXPECT_EQ(nullptr, VELT_error_message(12345));

  VELT_clear_errors();
  EXPECT_EQ(0, VELT_error_count());
  EXPECT_EQ(0, VELT_last_error(full, sizeof full));
  EXPECT_EQ(0, count("gamma"));  // reported again after the clear
  EXPECT_EQ(1, VELT_error_count());
  EXPECT_EQ(2u, hooked_.size());
}

}  // namespace
}  // namespace koru::indexer
