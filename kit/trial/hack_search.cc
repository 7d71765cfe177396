// The search runs candidates side by side, each worker taking the next in order, and
// takes the first failure in the candidates' order, so that what it finds does not
// depend on how many run at once; the shrinker does the same with its own candidates,
// a step at a time. Each worker keeps its sandbox from run to run.
#include "trial/hack_search.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "set/validator.h"

namespace nolpkit {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The answers in output compared with the judge's.
void Compare(const std::string& output, const std::vector<bool>& answers, HackOutcome* o) {
  std::size_t at = 0, k = 0;
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  for (;;) {
    while (at < output.size() && blank(output[at])) ++at;
    if (at >= output.size()) break;
    std::size_t end = at;
    while (end < output.size() && !blank(output[end])) ++end;
    std::string token = output.substr(at, std::min<std::size_t>(end - at, 24));
    if (k < answers.size() && !o->failed && token != (answers[k] ? "YES" : "NO")) {
      o->failed = true;
      o->wrongCase = k;
      o->given = Visible(token);
      o->expected = answers[k];
    }
    ++k;
    at = end;
  }
  o->answers = k;
  if (!o->failed && k != answers.size()) {
    o->failed = true;
    o->wrongCase = std::min(k, answers.size());
    o->given = k < answers.size() ? "nothing" : "more answers than cases";
    o->expected = k < answers.size() ? answers[k] : false;
  }
}

// The solution on one input in the worker's kept sandbox, judged.
bool RunOne(const HackBench& bench, unsigned worker, const HackInput& input, HackOutcome* o,
            std::string* message) {
  std::string output;
  if (!bench.solution->RunKept(bench.sandboxes[worker].get(), HackInputText(input), &o->verdict,
                               &o->detail, &output, message))
    return false;
  if (o->verdict != Verdict::AC) {
    o->failed = true;
    return true;
  }
  Compare(output, HackAnswers(input), o);
  return true;
}

// What runs of candidates in their order came to.
struct InOrder {
  long first = -1;  // the first that failed, or -1
  HackInput input;  // that one
  HackOutcome outcome;
  std::uint64_t runs = 0, cases = 0;  // of the candidates run
  std::uint64_t taken = 0;            // the candidates begun
};

// Runs candidates make(0), make(1), ... up to count on every worker at once, each
// taking the next in order, until one fails: those before it are all run to their end
// (they were begun before it), those after it stop being begun, so that the first
// failure is the same whatever the number of workers. No candidate is begun after
// deadline. progress, when given, is told now and then (from this thread).
bool RunInOrder(const HackBench& bench, std::uint64_t count,
                const std::function<HackInput(std::uint64_t)>& make, Clock::time_point deadline,
                const std::function<void(const InOrder&)>& progress, InOrder* out,
                std::string* message) {
  *out = InOrder{};
  std::atomic<std::uint64_t> next{0}, bound{count};
  std::mutex lock;
  std::condition_variable done;
  unsigned working = bench.jobs;
  std::string failure;
  auto worker = [&](unsigned w) {
    for (;;) {
      if (Clock::now() >= deadline) break;
      std::uint64_t i = next++;
      if (i >= bound) break;
      HackInput input = make(i);
      HackOutcome o;
      std::string why;
      bool ok = RunOne(bench, w, input, &o, &why);
      std::lock_guard<std::mutex> hold(lock);
      if (!ok) {
        if (failure.empty()) failure = why;
        bound = 0;
        break;
      }
      ++out->runs;
      out->cases += input.cases.size();
      if (o.failed && (out->first < 0 || i < static_cast<std::uint64_t>(out->first))) {
        out->first = static_cast<long>(i);
        out->input = std::move(input);
        out->outcome = o;
        bound = std::min<std::uint64_t>(bound, i);
      }
    }
    std::lock_guard<std::mutex> hold(lock);
    if (--working == 0) done.notify_all();
  };
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < bench.jobs; ++w) threads.emplace_back(worker, w);
  {
    std::unique_lock<std::mutex> hold(lock);
    while (working > 0) {
      done.wait_for(hold, std::chrono::milliseconds(250));
      out->taken = std::min<std::uint64_t>(next, count);
      if (progress && working > 0) progress(*out);
    }
  }
  for (std::thread& t : threads) t.join();
  out->taken = std::min<std::uint64_t>(next, count);
  if (!failure.empty()) {
    *message = failure;
    return false;
  }
  return true;
}

// The first failing input of inputs in their order, or -1.
bool FirstFailing(const HackBench& bench, const std::vector<HackInput>& inputs, long* first,
                  HackOutcome* outcome, std::uint64_t* runs, std::string* message) {
  InOrder in;
  if (!RunInOrder(
          bench, inputs.size(), [&](std::uint64_t i) { return inputs[i]; },
          Clock::time_point::max(), nullptr, &in, message))
    return false;
  if (runs) *runs += in.runs;
  *first = in.first;
  if (in.first >= 0) *outcome = in.outcome;
  return true;
}

// Delta debugging over the items of a list: the complements of ever smaller chunks,
// until no single item can go. apply(kept) makes the candidate of the items kept.
bool ShrinkList(const HackBench& bench, std::size_t size,
                const std::function<HackInput(const std::vector<std::size_t>&)>& apply,
                std::vector<std::size_t>* kept, HackOutcome* outcome, std::uint64_t* runs,
                Clock::time_point deadline, bool* changed, std::string* message) {
  kept->resize(size);
  for (std::size_t i = 0; i < size; ++i) (*kept)[i] = i;
  std::size_t parts = 2;
  while (kept->size() > 1 && Clock::now() < deadline) {
    std::size_t n = kept->size();
    parts = std::min(parts, n);
    std::size_t chunk = (n + parts - 1) / parts;
    std::vector<std::vector<std::size_t>> options;
    std::vector<HackInput> inputs;
    for (std::size_t from = 0; from < n; from += chunk) {
      std::vector<std::size_t> rest;
      for (std::size_t i = 0; i < n; ++i)
        if (i < from || i >= from + chunk) rest.push_back((*kept)[i]);
      if (rest.empty()) continue;
      inputs.push_back(apply(rest));
      options.push_back(rest);
    }
    long first = -1;
    HackOutcome o;
    if (!FirstFailing(bench, inputs, &first, &o, runs, message)) return false;
    if (first >= 0) {
      *kept = options[static_cast<std::size_t>(first)];
      *outcome = o;
      *changed = true;
      parts = std::max<std::size_t>(parts - 1, 2);
    } else if (chunk == 1) {
      break;
    } else {
      parts = std::min(n, 2 * parts);
    }
  }
  return true;
}

bool Distinct(const HackCase& c) {
  std::set<HackPoint> s(c.begin(), c.end());
  return s.size() == c.size();
}

std::int64_t Weight(const HackCase& c) {
  std::int64_t w = 0;
  for (const HackPoint& p : c) w += std::abs(p.x) + std::abs(p.y) + std::abs(p.z);
  return w;
}

std::int32_t& Coord(HackPoint& p, int k) {
  return k == 0 ? p.x : k == 1 ? p.y : p.z;
}

// The mirror pairs of a case about its likeliest centre: the doubled centre that most
// pairs add up to (a near miss's centroid is off its centre), each point in one pair.
std::vector<std::pair<std::size_t, std::size_t>> MirrorPairs(const HackCase& c) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  if (c.size() < 2 || c.size() > 400) return pairs;
  std::map<HackPoint, std::size_t> sums;
  for (std::size_t i = 0; i < c.size(); ++i)
    for (std::size_t j = i + 1; j < c.size(); ++j)
      ++sums[{c[i].x + c[j].x, c[i].y + c[j].y, c[i].z + c[j].z}];
  HackPoint best{};
  std::size_t most = 0;
  for (const auto& [sum, count] : sums)
    if (count > most) best = sum, most = count;
  std::vector<bool> taken(c.size(), false);
  for (std::size_t i = 0; i < c.size(); ++i)
    for (std::size_t j = i + 1; j < c.size() && !taken[i]; ++j)
      if (!taken[j] && c[i].x + c[j].x == best.x && c[i].y + c[j].y == best.y &&
          c[i].z + c[j].z == best.z) {
        pairs.emplace_back(i, j);
        taken[i] = taken[j] = true;
      }
  return pairs;
}

}  // namespace

HackBench::HackBench(const PreparedSolution* prepared, unsigned workers)
    : solution(prepared), jobs(std::max(1u, workers)) {
  for (unsigned j = 0; j < jobs; ++j) sandboxes.push_back(solution->KeepSandbox());
}

bool HackSearch(const HackBench& bench, std::uint64_t seed, double seconds,
                const std::function<void(const HackFound&)>& status, HackFound* found,
                std::string* message) {
  auto start = Clock::now();
  auto deadline = start + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6));
  *found = HackFound{};
  auto make = [seed](std::uint64_t i) {
    std::size_t strategy = 0;
    return HackCandidate(seed, i, &strategy);
  };
  auto progress = [&](const InOrder& in) {
    found->casesTried = in.cases;
    found->index = in.taken > 0 ? in.taken - 1 : 0;
    found->seconds = Since(start);
    if (status) status(*found);
  };
  InOrder in;
  if (!RunInOrder(bench, UINT64_MAX, make, deadline, progress, &in, message)) return false;
  found->casesTried = in.cases;
  found->seconds = Since(start);
  if (in.first < 0) return true;
  found->found = true;
  found->index = static_cast<std::uint64_t>(in.first);
  found->input = HackCandidate(seed, found->index, &found->strategy);
  return true;
}

namespace {

// One step of the shrinking: the cases kept that still fail.
bool ShrinkCases(const HackBench& bench, HackInput* input, HackOutcome* outcome,
                 std::uint64_t* runs, Clock::time_point deadline, bool* changed,
                 std::string* message) {
  std::vector<std::size_t> kept;
  HackInput base = *input;
  auto withCases = [&](const std::vector<std::size_t>& keep) {
    HackInput c;
    for (std::size_t i : keep) c.cases.push_back(base.cases[i]);
    return c;
  };
  bool step = false;
  if (!ShrinkList(bench, base.cases.size(), withCases, &kept, outcome, runs, deadline, &step,
                  message))
    return false;
  if (step) *input = withCases(kept);
  *changed = *changed || step;
  return true;
}

// One step of the shrinking: the points of each case, mirror pairs first, then ever
// smaller chunks down to one.
bool ShrinkPoints(const HackBench& bench, HackInput* input, HackOutcome* outcome,
                  std::uint64_t* runs, Clock::time_point deadline, bool* changed,
                  std::string* message) {
  std::vector<std::size_t> kept;
  bool step = false;
  for (std::size_t t = 0; t < input->cases.size() && Clock::now() < deadline; ++t) {
    const HackCase& c = input->cases[t];
    std::vector<HackInput> pairs;
    if (c.size() > 2)
      for (auto [i, j] : MirrorPairs(c)) {
        HackInput cand = *input;
        HackCase& k = cand.cases[t];
        k.erase(k.begin() + static_cast<std::ptrdiff_t>(j));
        k.erase(k.begin() + static_cast<std::ptrdiff_t>(i));
        pairs.push_back(cand);
      }
    long first = -1;
    HackOutcome o;
    if (!FirstFailing(bench, pairs, &first, &o, runs, message)) return false;
    if (first >= 0) {
      *input = pairs[static_cast<std::size_t>(first)];
      *outcome = o;
      *changed = true;
      --t;  // again on the same case
      continue;
    }
    HackInput whole = *input;
    auto withPoints = [&](const std::vector<std::size_t>& keep) {
      HackInput cand = whole;
      HackCase k;
      for (std::size_t i : keep) k.push_back(whole.cases[t][i]);
      cand.cases[t] = k;
      return cand;
    };
    step = false;
    if (!ShrinkList(bench, whole.cases[t].size(), withPoints, &kept, outcome, runs, deadline, &step,
                    message))
      return false;
    if (step) *input = withPoints(kept);
    *changed = *changed || step;
  }
  return true;
}

// The moves of case t of input that bring its coordinates nearer 0 (or, a mirror pair
// moved toward each other, no farther), each as a candidate input.
std::vector<HackInput> CoordinateMoves(const HackInput& input, std::size_t t) {
  const HackCase c = input.cases[t];
  std::int64_t weight = Weight(c);
  std::vector<HackInput> cands;
  // A move is kept only when it brings the coordinates nearer 0, or (a mirror
  // pair moved toward each other) no farther: the shrinking ends.
  auto offer = [&](const HackCase& k, bool level = false) {
    std::int64_t w = Weight(k);
    if (w > weight || (w == weight && !level) || !Distinct(k)) return;
    HackInput cand = input;
    cand.cases[t] = k;
    cands.push_back(cand);
  };
  // The whole case: halved toward its least corner, moved toward the origin.
  HackPoint lo = c[0], hi = c[0];
  for (const HackPoint& p : c)
    for (int k = 0; k < 3; ++k) {
      HackPoint q = p;
      Coord(lo, k) = std::min(Coord(lo, k), Coord(q, k));
      Coord(hi, k) = std::max(Coord(hi, k), Coord(q, k));
    }
  {
    HackCase half = c, shift = c;
    for (HackPoint& p : half)
      for (int k = 0; k < 3; ++k) {
        std::int32_t l = Coord(lo, k);
        Coord(p, k) = l + (Coord(p, k) - l) / 2;
      }
    offer(half);
    for (HackPoint& p : shift)
      for (int k = 0; k < 3; ++k) {
        std::int32_t l = Coord(lo, k), h = Coord(hi, k);
        Coord(p, k) -= l > 0 ? l : h < 0 ? h : 0;
      }
    offer(shift);
  }
  if (c.size() <= 64) {
    // Mirror pairs about the centroid moved toward each other, the pair kept.
    for (auto [i, j] : MirrorPairs(c)) {
      HackPoint a = c[i], b = c[j];
      for (int k = 0; k < 3; ++k) {
        std::int32_t gap = Coord(b, k) - Coord(a, k);
        std::vector<std::int32_t> steps = {gap / 4};
        if (c.size() <= 8)
          for (std::int32_t d = gap / 8; d != 0; d /= 2) steps.push_back(d);
        steps.push_back(gap > 0 ? 1 : -1);
        for (std::int32_t step : steps) {
          if (step == 0 || 2 * std::abs(step) > std::abs(gap)) continue;
          HackCase m = c;
          Coord(m[i], k) += step;
          Coord(m[j], k) -= step;
          offer(m, true);
        }
      }
    }
    for (std::size_t i = 0; i < c.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        HackPoint p = c[i];
        std::int32_t v = Coord(p, k);
        if (v == 0) continue;
        // The longest steps first: the first that still fails is taken, so
        // that a coordinate comes down in halvings, not unit by unit.
        std::vector<std::int32_t> steps = {std::abs(v), std::abs(v) / 2};
        if (c.size() <= 8)
          for (std::int32_t d = std::abs(v) / 4; d > 1; d /= 2) steps.push_back(d);
        steps.push_back(1);
        for (std::int32_t d : steps) {
          if (d <= 0) continue;
          HackCase m = c;
          Coord(m[i], k) = v > 0 ? v - d : v + d;
          offer(m);
        }
      }
  }
  return cands;
}

// One step of the shrinking: coordinates toward 0, and the whole case toward the
// origin and toward itself.
bool MoveCoordinates(const HackBench& bench, HackInput* input, HackOutcome* outcome,
                     std::uint64_t* runs, Clock::time_point deadline, bool* changed,
                     std::string* message) {
  for (std::size_t t = 0; t < input->cases.size() && Clock::now() < deadline; ++t) {
    for (bool moved = true; moved && Clock::now() < deadline;) {
      moved = false;
      std::vector<HackInput> cands = CoordinateMoves(*input, t);
      long first = -1;
      HackOutcome o;
      if (!FirstFailing(bench, cands, &first, &o, runs, message)) return false;
      if (first >= 0) {
        *input = cands[static_cast<std::size_t>(first)];
        *outcome = o;
        moved = true;
        *changed = true;
      }
    }
  }
  return true;
}

}  // namespace

bool HackShrink(const HackBench& bench, double seconds, HackInput* input, HackOutcome* outcome,
                std::uint64_t* runs, std::string* message) {
  auto deadline =
      Clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6));
  // The input as it stands must fail as written (it is run again, alone).
  {
    long first = -1;
    if (!FirstFailing(bench, {*input}, &first, outcome, runs, message)) return false;
    if (first < 0) return true;  // not reproduced: kept as found
  }
  // The case answered wrongly, alone, first: the big step.
  if (input->cases.size() > 1 && outcome->verdict == Verdict::AC &&
      outcome->wrongCase < input->cases.size()) {
    HackInput alone;
    alone.cases.push_back(input->cases[outcome->wrongCase]);
    long first = -1;
    HackOutcome o;
    if (!FirstFailing(bench, {alone}, &first, &o, runs, message)) return false;
    if (first == 0) {
      *input = alone;
      *outcome = o;
    }
  }
  for (bool changed = true; changed && Clock::now() < deadline;) {
    changed = false;
    if (!ShrinkCases(bench, input, outcome, runs, deadline, &changed, message) ||
        !ShrinkPoints(bench, input, outcome, runs, deadline, &changed, message) ||
        !MoveCoordinates(bench, input, outcome, runs, deadline, &changed, message))
      return false;
  }
  return true;
}

}  // namespace nolpkit
