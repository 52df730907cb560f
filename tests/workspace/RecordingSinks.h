// Output sinks that record each run of a CommandRunner: which thread made the
// sink, every chunk, and how often the run was finished. The list of runs is
// guarded by a mutex; each record is written only by the thread of its run and
// read after that run has returned.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "workspace/CommandRunner.h"

namespace pendrok::test {

struct RecordedRun {
  std::thread::id thread = std::this_thread::get_id();
  std::vector<std::string> chunks;
  int finishCalls = 0;
  bool chunkAfterFinish = false;

  std::string output() const {
    std::string all;
    for (const auto& chunk : chunks) all += chunk;
    return all;
  }
};

class RecordingSinks {
 public:
  // `onChunk`, when given, is called after each chunk has been recorded.
  CommandRunner::SinkFactory factory(std::function<void(BytesView)> onChunk = {}) {
    return [this, onChunk] {
      auto run = std::make_shared<RecordedRun>();
      {
        std::lock_guard lock(mutex_);
        runs_.push_back(run);
      }
      return std::make_unique<Sink>(run, onChunk);
    };
  }

  std::vector<std::shared_ptr<RecordedRun>> runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
  }

 private:
  class Sink : public OutputSink {
   public:
    Sink(std::shared_ptr<RecordedRun> run, std::function<void(BytesView)> onChunk)
        : run_(std::move(run)), onChunk_(std::move(onChunk)) {}
    void write(BytesView chunk) override {
      if (run_->finishCalls > 0) run_->chunkAfterFinish = true;
      run_->chunks.emplace_back(chunk);
      if (onChunk_) onChunk_(chunk);
    }
    void finish() override { ++run_->finishCalls; }

   private:
    std::shared_ptr<RecordedRun> run_;
    std::function<void(BytesView)> onChunk_;
  };

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<RecordedRun>> runs_;
};

}  // namespace pendrok::test
