/*
 * Runs a whole textbase build. It checks the layout and name, reports words the tokenizer left
 * out, builds the vocabulary and runs each component writer into a staging TextbaseOutput,
 * committing only if every writer succeeded. WriterSchedule splits the writers into three groups:
 * those needing no vocabulary, those needing it, and those that run last. On a multi-core machine
 * a helper thread writes the first group while this thread builds the vocabulary, and then both
 * threads take the second group from a shared queue. Messages from both threads pass through one
 * mutex, and only the first error is kept and returned.
 */
#include "koru/indexer/textbase_writer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "koru/indexer/build_memory.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/tokenizer.h"
#include "koru/indexer/word_list_writer.h"

namespace koru::indexer {
namespace {

class WordListWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "word list"; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    WordListFiles files = build_word_list(ctx.vocabulary, ctx.corpus.fields);
    out.write(velt::kCompWords, 0, files.words);
    out.write(velt::kCompTables, 0, files.tables);
    out.write(velt::kCompTreeNos, 0, files.treenos);
  }
};

class InvertedIndexWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "inverted index"; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    InvertedIndexFiles files = build_inverted_index(ctx.vocabulary, ctx.layout.inverted());
    out.write(velt::kCompWordText, 0, files.wordtext);
    for (std::size_t i = 0; i < files.subfiles.size(); ++i)
      out.write(velt::kCompWrdTxt, static_cast<std::uint32_t>(i), files.subfiles[i]);
    // Left in the context for the start-up tables writer.
    ctx.preload.c = std::move(files.top_directory);
  }
};

class NumericIndexWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "numeric index"; }
  bool needs_vocabulary() const override { return false; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    for (const NumericIndexFile& f : build_numeric_indexes(ctx.corpus, ctx.layout.numeric(), ctx.message))
      out.write(velt::kCompNumb, f.number, f.bytes);
  }
};

}  // namespace

void report_skipped_words(std::uint32_t t, const Text& text, const MessageSink& message) {
  // Without a sink nothing is built, not even the text's name.
  if (!message) return;
  const std::string which = "text " + std::to_string(t) + (text.source.empty() ? "" : " (" + text.source + ")");
  if (text.skipped_long_words != 0)
    message(which + ": " + std::to_string(text.skipped_long_words) + " words longer than " +
            std::to_string(kMaxWordLength) + " bytes left out of the dictionary");
  if (text.skipped_long_keywords != 0)
    message(which + ": " + std::to_string(text.skipped_long_keywords) + " keywords longer than " +
            std::to_string(kMaxWordLength) + " bytes not indexed whole (their words are)");
  if (text.skipped_new_forms != 0)
    message(which + ": " + std::to_string(text.skipped_new_forms) + " words left out past the " +
            std::to_string(kMaxTextForms) + " different words a text holds");
}

std::unique_ptr<ComponentWriter> make_word_list_writer() { return std::make_unique<WordListWriter>(); }
std::unique_ptr<ComponentWriter> make_inverted_index_writer() {
  return std::make_unique<InvertedIndexWriter>();
}
std::unique_ptr<ComponentWriter> make_numeric_index_writer() {
  return std::make_unique<NumericIndexWriter>();
}

// Holds only the word list, inverted index and numeric index writers; complete_textbase_writers
// adds the text side.
std::vector<std::unique_ptr<ComponentWriter>> default_writers() {
  std::vector<std::unique_ptr<ComponentWriter>> writers;
  writers.push_back(make_word_list_writer());
  writers.push_back(make_inverted_index_writer());
  writers.push_back(make_numeric_index_writer());
  return writers;
}

BuildResult write_textbase(const Corpus& corpus, const std::string& destination,
                           const IndexLayout& layout, const MessageSink& message) {
  return write_textbase(corpus, destination, default_writers(), layout, message);
}

namespace {

// Runs the writers of a build: see textbase_writer.h for the order. The
// first failure stops the writers not yet started and is what the build
// reports.
class WriterSchedule {
 public:
  WriterSchedule(const std::vector<std::unique_ptr<ComponentWriter>>& writers, BuildContext& ctx,
                 TextbaseOutput& output)
      : ctx_(ctx), output_(output) {
    for (const auto& w : writers) {
      // runs_last takes precedence over needs_vocabulary, so a last writer always waits for every
      // other writer.
      if (w->runs_last()) last_.push_back(w.get());
      else if (w->needs_vocabulary()) later_.push_back(w.get());
      else early_.push_back(w.get());
    }
  }

  void run(std::size_t record_limit) {
    // hardware_concurrency may return 0 when the count is unknown. That case takes the
    // single-thread path, as does an empty early group.
    if (std::thread::hardware_concurrency() > 1 && !early_.empty()) {
      // The other thread writes what needs no vocabulary, then helps with
      // the rest; this one builds the vocabulary first.
      std::jthread helper([this] {
        for (ComponentWriter* w : early_) run_one(w);
        wait_for_vocabulary();
        while (ComponentWriter* w = next_later()) run_one(w);
      });
      build_vocabulary(record_limit);
      while (ComponentWriter* w = next_later()) run_one(w);
    } else {
      build_vocabulary(record_limit);
      for (ComponentWriter* w : early_) run_one(w);
      while (ComponentWriter* w = next_later()) run_one(w);
    }
    // This is reached only after the jthread helper has joined, so the last writers see everything
    // the others left in the context.
    for (ComponentWriter* w : last_) run_one(w);
  }

  // Empty when every writer succeeded.
  const std::string& error() const { return error_; }

 private:
  void build_vocabulary(std::size_t record_limit) {
    try {
      ctx_.vocabulary = Vocabulary::build(ctx_.corpus, record_limit, ctx_.message);
    } catch (const std::exception& e) {
      // A failure still marks the vocabulary ready below; otherwise the helper would wait forever.
      // The vocabulary writers then skip through run_one.
      fail(e.what());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    vocabulary_ready_ = true;
    ready_.notify_all();
  }

  void wait_for_vocabulary() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return vocabulary_ready_; });
  }

  ComponentWriter* next_later() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each later writer is handed out once, to whichever thread asks first.
    return next_ < later_.size() ? later_[next_++] : nullptr;
  }

  void run_one(ComponentWriter* w) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // After the first failure no further writer starts, but one already running finishes.
      if (!error_.empty()) return;
    }
    try {
      w->write(ctx_, output_);
    } catch (const std::exception& e) {
      fail(std::string(w->name()) + ": " + e.what());
    }
  }

  void fail(std::string why) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first failure wins; a later one from the other thread is dropped.
    if (error_.empty()) error_ = std::move(why);
  }

  BuildContext& ctx_;
  TextbaseOutput& output_;
  std::vector<ComponentWriter*> early_, later_, last_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool vocabulary_ready_ = false;
  std::size_t next_ = 0;  // into later_
  std::string error_;
};

}  // namespace

BuildResult write_textbase(const Corpus& corpus, const std::string& destination,
                           const std::vector<std::unique_ptr<ComponentWriter>>& writers,
                           const IndexLayout& layout, const MessageSink& message) {
  retain_freed_memory();
  BuildResult result;
  try {
    // A page, capped at kMaxPageBytes, must hold the count, one entry and a whole record. With
    // 2048-byte pages, a record_limit of 2040 passes and 2041 fails.
    if (layout.record_limit + 8 > std::min(layout.page_bytes, kMaxPageBytes))
      throw IndexError("posting records must fit a page with its count and one entry");
    if (corpus.name.empty() || corpus.name.size() > velt::kTextbaseNameMax)
      throw IndexError("the textbase name must have 1 to 8 characters");
    // These reports run before any thread starts, so they call the caller's sink directly.
    for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) report_skipped_words(t, corpus.texts[t - 1], message);
    std::mutex message_mutex;
    MessageSink one_at_a_time;
    if (message)
      one_at_a_time = [&](std::string_view text) {
        std::lock_guard<std::mutex> lock(message_mutex);
        message(text);
      };
    // The output is made inside the try, so on any error it is destroyed uncommitted and its
    // staging folder is removed.
    TextbaseOutput output(destination);
    BuildContext ctx{corpus, layout, one_at_a_time, Vocabulary{}, {}};
    WriterSchedule schedule(writers, ctx, output);
    schedule.run(layout.record_limit);
    if (!schedule.error().empty()) {
      result.error = schedule.error();
      // Returning before commit leaves the destination untouched.
      return result;
    }
    output.commit();
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace koru::indexer
