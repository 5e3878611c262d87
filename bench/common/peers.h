// The two peer engines the benchmarks measure against, used the way their
// own documentation shows for a positional full-text index:
//  - SQLite FTS5: one table fts5(title, body) with the default full detail
//    (positions kept) and the default unicode61 tokenizer, the text stored
//    with it; all rows in one transaction, synchronous=OFF and no journal
//    (our writer does not sync either); no 'optimize' afterwards;
//  - Xapian: a WritableDatabase filled through a TermGenerator without
//    stemming (positions kept), the text stored as document data, one commit.
// Searches return every matching text, unranked, as ours do: FTS5 counts the
// rows of MATCH; Xapian runs an Enquire with boolean weighting in document
// order and counts the whole match set.
#pragma once

#include <sqlite3.h>
#include <xapian.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"

namespace koru::bench {

// ------------------------------------------------------------------ SQLite

inline void sqlite_check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what, db ? sqlite3_errmsg(db) : "?");
    std::exit(1);
  }
}

inline void sqlite_build(const std::vector<BenchDoc>& docs, const std::string& path) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  sqlite_check(sqlite3_open(path.c_str(), &db), db, "open");
  sqlite_check(sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;", nullptr, nullptr, nullptr), db,
               "pragma");
  sqlite_check(sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(title, body)", nullptr, nullptr, nullptr), db,
               "create");
  sqlite_check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* ins = nullptr;
  sqlite_check(sqlite3_prepare_v2(db, "INSERT INTO t(rowid, title, body) VALUES(?, ?, ?)", -1, &ins, nullptr), db,
               "prepare");
  sqlite3_int64 rowid = 0;
  for (const BenchDoc& d : docs) {
    sqlite3_bind_int64(ins, 1, ++rowid);
    sqlite3_bind_text(ins, 2, d.title.data(), static_cast<int>(d.title.size()), SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, d.body.data(), static_cast<int>(d.body.size()), SQLITE_STATIC);
    sqlite_check(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite_check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

class SqliteSearcher {
 public:
  explicit SqliteSearcher(const std::string& path) {
    sqlite_check(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), db_, "open");
    sqlite_check(sqlite3_prepare_v2(db_, "SELECT count(*) FROM t WHERE t MATCH ?", -1, &count_, nullptr), db_,
                 "prepare");
  }
  ~SqliteSearcher() {
    sqlite3_finalize(count_);
    sqlite3_close(db_);
  }
  SqliteSearcher(const SqliteSearcher&) = delete;
  SqliteSearcher& operator=(const SqliteSearcher&) = delete;

  // Number of rows QUERY (FTS5 syntax) matches; -1 on an error.
  long count(const std::string& query) {
    sqlite3_reset(count_);
    sqlite3_bind_text(count_, 1, query.c_str(), -1, SQLITE_TRANSIENT);
    long n = -1;
    if (sqlite3_step(count_) == SQLITE_ROW) n = sqlite3_column_int64(count_, 0);
    sqlite3_reset(count_);
    return n;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
};

// ------------------------------------------------------------------ Xapian

inline void xapian_build(const std::vector<BenchDoc>& docs, const std::string& path) {
  Xapian::WritableDatabase db(path, Xapian::DB_CREATE_OR_OVERWRITE);
  Xapian::TermGenerator gen;
  gen.set_stemming_strategy(Xapian::TermGenerator::STEM_NONE);
  for (const BenchDoc& d : docs) {
    Xapian::Document doc;
    gen.set_document(doc);
    gen.index_text(d.title);
    gen.increase_termpos();
    gen.index_text(d.body);
    std::string data = d.title;
    data += '\n';
    data += d.body;
    doc.set_data(data);
    db.add_document(doc);
  }
  db.commit();
}

// A query in a small neutral form, turned into each system's own syntax:
// kind "word" a; "and" / "or" over WORDS; "prefix" a*; "near" a and b at
// most DISTANCE positions apart, either order (a /5w b: up to four words
// between them); "phrase" a right before b (a /+1w b).
struct BenchQuery {
  std::string label;
  std::string kind;
  std::vector<std::string> words;
  int distance = 0;

  std::string velt() const {
    if (kind == "prefix") return words[0] + "*";
    if (kind == "near") return words[0] + " /" + std::to_string(distance) + "w " + words[1];
    if (kind == "phrase") return words[0] + " /+1w " + words[1];
    std::string q;
    for (std::size_t i = 0; i < words.size(); ++i) q += (i ? " " + kind + " " : "") + words[i];
    return q;
  }
  std::string fts5() const {
    if (kind == "prefix") return "\"" + words[0] + "\"*";
    if (kind == "near") return "NEAR(\"" + words[0] + "\" \"" + words[1] + "\", " + std::to_string(distance - 1) + ")";
    if (kind == "phrase") return "\"" + words[0] + " " + words[1] + "\"";
    std::string q;
    const std::string op = kind == "and" ? " AND " : " OR ";
    for (std::size_t i = 0; i < words.size(); ++i) q += (i ? op : "") + ("\"" + words[i] + "\"");
    return q;
  }
  // FTS5's NEAR counts the tokens between the terms; Xapian's window the
  // positions the terms span: DISTANCE apart spans DISTANCE + 1.
  Xapian::Query xapian() const {
    if (kind == "prefix") return Xapian::Query(Xapian::Query::OP_WILDCARD, words[0]);
    std::vector<Xapian::Query> terms;
    for (const std::string& w : words) terms.emplace_back(w);
    if (kind == "near")
      return Xapian::Query(Xapian::Query::OP_NEAR, terms.begin(), terms.end(),
                           static_cast<Xapian::termcount>(distance + 1));
    if (kind == "phrase") return Xapian::Query(Xapian::Query::OP_PHRASE, terms.begin(), terms.end(), 2);
    return Xapian::Query(kind == "and" ? Xapian::Query::OP_AND : Xapian::Query::OP_OR, terms.begin(), terms.end());
  }
  // One line that names the query in each syntax, for the child programs.
  std::string encode() const {
    std::string s = kind + ":" + std::to_string(distance);
    for (const std::string& w : words) s += ":" + w;
    return s;
  }
  static BenchQuery decode(const std::string& s) {
    BenchQuery q;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
      if (i == s.size() || s[i] == ':') {
        parts.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    q.kind = parts.at(0);
    q.distance = std::atoi(parts.at(1).c_str());
    q.words.assign(parts.begin() + 2, parts.end());
    return q;
  }
};

class XapianSearcher {
 public:
  explicit XapianSearcher(const std::string& path) : db_(path), enquire_(db_) {
    enquire_.set_weighting_scheme(Xapian::BoolWeight());
    enquire_.set_docid_order(Xapian::Enquire::ASCENDING);
  }
  long count(const BenchQuery& q) {
    enquire_.set_query(q.xapian());
    Xapian::MSet m = enquire_.get_mset(0, db_.get_doccount());
    return static_cast<long>(m.size());
  }

 private:
  Xapian::Database db_;
  Xapian::Enquire enquire_;
};

}  // namespace koru::bench
