#pragma once
// Jobs that run on worker threads and come back in the order they were added: a restore
// inflates and writes its entries on every processor, but tells what became of each in the
// order of the archive, as one thread would. A job may also need no work: it only waits
// its turn to be told.
//
// At most `backlog` jobs are on their way at once, so memory stays bounded however many
// entries there are; Add retires the jobs done at the front while it waits for room.
//
// A small entry takes a few microseconds: a lock and a wake-up for each job would cost as
// much. So a worker takes the jobs that follow each other in one go (up to kMostTaken),
// one more worker is woken only when kWakeAt jobs wait for each one at work (or when the
// adding thread waits itself: jobs that take less than their adding keep one worker busy,
// not all of them waking and sleeping), and the jobs done at the front are retired
// together. Jobs may be given a group
// (the directory a file goes into): a worker then takes only the following jobs of that
// group, so that the workers write into different directories where they can, instead of
// all queueing for the lock of one.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bakrun::pkzip {

template <typename Job>
class OrderedJobs {
 public:
  // `run` is called on a worker (with its number, below `workers`) for each job added with
  // work, `retire` on the adding thread for every job, in the order they were added.
  OrderedJobs(unsigned workers, std::size_t backlog, std::function<void(Job&, unsigned)> run,
              std::function<void(Job&)> retire)
      : backlog_(std::max<std::size_t>(backlog, 1)),
        workerCount_(std::max(1u, workers)),
        run_(std::move(run)),
        retire_(std::move(retire)) {
    for (unsigned i = 0; i < workerCount_; ++i) workers_.emplace_back([this, i] { Work(i); });
  }
  ~OrderedJobs() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // `group`: nullptr for none, else what the job shares with the jobs next to it.
  void Add(Job job, bool needsWork, const void* group = nullptr) {
    std::unique_lock lock(mutex_);
    while (slots_.size() >= backlog_) {
      if (!RetireFront(lock)) WaitForFront(lock);
    }
    slots_.push_back({std::move(job), group, needsWork, false, false});
    if (needsWork) ++untaken_;
    if (needsWork && MoreWorkersWanted()) {
      lock.unlock();
      workAvailable_.notify_one();
    }
  }
  // Retires what is done at the front, without waiting.
  void RetireDone() {
    std::unique_lock lock(mutex_);
    while (RetireFront(lock)) {
    }
  }
  // Waits for every job and retires it.
  void Finish() {
    std::unique_lock lock(mutex_);
    while (!slots_.empty()) {
      if (!RetireFront(lock)) WaitForFront(lock);
    }
  }

 private:
  struct Slot {
    Job job;
    const void* group = nullptr;
    bool needsWork = false;
    bool taken = false;
    bool done = false;
  };
  static constexpr std::size_t kMostTaken = 128;
  static constexpr std::size_t kWakeAt = 64;

  // Under the lock: whether the jobs waiting call for a worker that waits.
  bool MoreWorkersWanted() const {
    const std::size_t working = workerCount_ - waiting_;
    return waiting_ > 0 && untaken_ >= kWakeAt * (working + 1);
  }

  // Under the lock: the jobs waiting for workers get them before this thread waits.
  void WaitForFront(std::unique_lock<std::mutex>& lock) {
    if (untaken_ > 0) workAvailable_.notify_all();
    jobDone_.wait(lock);
  }

  // Under the lock: retires the jobs done at the front (the lock let go meanwhile); false
  // when the front job is not done.
  bool RetireFront(std::unique_lock<std::mutex>& lock) {
    std::vector<Job>& ready = ready_;
    ready.clear();
    while (!slots_.empty() && ready.size() < kMostTaken) {
      Slot& front = slots_.front();
      if (front.needsWork && !front.done) break;
      ready.push_back(std::move(front.job));
      slots_.pop_front();
      ++firstSequence_;
    }
    if (ready.empty()) return false;
    lock.unlock();
    for (Job& job : ready) retire_(job);
    ready.clear();
    lock.lock();
    return true;
  }

  void Work(unsigned worker) {
    std::unique_lock lock(mutex_);
    std::vector<Slot*> taken;
    for (;;) {
      std::size_t sequence = 0;
      if (!stopping_ && !NextToRun(sequence)) {
        ++waiting_;
        workAvailable_.wait(lock, [&] { return stopping_ || NextToRun(sequence); });
        --waiting_;
      }
      if (stopping_) return;
      // A deque keeps its elements in place as it grows at the back and shrinks at the
      // front, and no job is retired before it is done.
      taken.assign(1, &slots_[sequence - firstSequence_]);
      const void* group = taken.front()->group;
      while (taken.size() < kMostTaken && nextToRun_ < firstSequence_ + slots_.size()) {
        Slot& next = slots_[nextToRun_ - firstSequence_];
        if (next.taken || (next.needsWork && next.group != group)) break;
        if (next.needsWork) taken.push_back(&next);
        ++nextToRun_;
      }
      for (Slot* slot : taken) slot->taken = true;
      untaken_ -= taken.size();
      // More than this worker takes: another one may start on the rest.
      if (MoreWorkersWanted()) workAvailable_.notify_one();
      lock.unlock();
      for (Slot* slot : taken) run_(slot->job, worker);
      lock.lock();
      for (Slot* slot : taken) slot->done = true;
      if (sequence == firstSequence_) jobDone_.notify_one();
    }
  }

  // Under the lock: the first job that waits for a worker, if there is one.
  bool NextToRun(std::size_t& sequence) {
    nextToRun_ = std::max(nextToRun_, firstSequence_);
    while (nextToRun_ < firstSequence_ + slots_.size()) {
      const Slot& slot = slots_[nextToRun_ - firstSequence_];
      ++nextToRun_;
      if (slot.needsWork && !slot.taken) {
        sequence = nextToRun_ - 1;
        return true;
      }
    }
    return false;
  }

  const std::size_t backlog_;
  const unsigned workerCount_;
  std::function<void(Job&, unsigned)> run_;
  std::function<void(Job&)> retire_;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable jobDone_;
  std::deque<Slot> slots_;
  std::size_t firstSequence_ = 0;  // of the front slot
  std::size_t nextToRun_ = 0;      // the first sequence a worker may still have to take
  std::size_t untaken_ = 0;        // jobs with work that no worker took yet
  std::size_t waiting_ = 0;        // workers that wait for jobs
  std::vector<Job> ready_;         // the adding thread's, for RetireFront
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace bakrun::pkzip
