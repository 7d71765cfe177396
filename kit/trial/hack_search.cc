// The search runs candidates in batches, side by side, and takes the first failure in
// the candidates' order, so that what it finds does not depend on how many run at once;
// the shrinker does the same with its own candidates, a step at a time.
#include "trial/hack_search.h"

#include <algorithm>
#include <atomic>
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

void OnThreads(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs && t < count; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string* message) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *message = path.string() + ": cannot be written";
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *message = path.string() + ": cannot be written";
  return ok;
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

// Runs a batch and gives the first failing index in order, or -1.
bool FirstFailing(const HackBench& bench, const std::vector<HackInput>& inputs, long* first,
                  HackOutcome* outcome, std::uint64_t* runs, std::string* message) {
  *first = -1;
  const std::size_t batch = std::max<std::size_t>(2 * bench.jobs, 8);
  for (std::size_t from = 0; from < inputs.size(); from += batch) {
    std::vector<HackInput> part(
        inputs.begin() + static_cast<std::ptrdiff_t>(from),
        inputs.begin() + static_cast<std::ptrdiff_t>(std::min(inputs.size(), from + batch)));
    std::vector<HackOutcome> outcomes;
    if (!HackRunAll(bench, part, &outcomes, message)) return false;
    if (runs) *runs += part.size();
    for (std::size_t i = 0; i < outcomes.size(); ++i)
      if (outcomes[i].failed) {
        *first = static_cast<long>(from + i);
        *outcome = outcomes[i];
        return true;
      }
  }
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

bool HackRunAll(const HackBench& bench, const std::vector<HackInput>& inputs,
                std::vector<HackOutcome>* outcomes, std::string* message) {
  outcomes->assign(inputs.size(), HackOutcome{});
  std::mutex lock;
  std::string failure;
  static std::atomic<std::uint64_t> fileCount{0};
  OnThreads(inputs.size(), bench.jobs, [&](std::size_t i) {
    std::string why;
    std::filesystem::path file =
        bench.folder / ("candidate-" + std::to_string(fileCount++) + ".in");
    HackOutcome& o = (*outcomes)[i];
    std::string output;
    bool ok = WriteText(file, HackInputText(inputs[i]), &why) &&
              bench.solution->Run(file, &o.verdict, &o.detail, &output, &why);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!ok) {
      std::lock_guard<std::mutex> hold(lock);
      if (failure.empty()) failure = why;
      return;
    }
    if (o.verdict != Verdict::AC) {
      o.failed = true;
      return;
    }
    Compare(output, HackAnswers(inputs[i]), &o);
  });
  if (!failure.empty()) {
    *message = failure;
    return false;
  }
  return true;
}

bool HackSearch(const HackBench& bench, std::uint64_t seed, double seconds,
                const std::function<void(const HackFound&)>& status, HackFound* found,
                std::string* message) {
  auto start = Clock::now();
  const std::size_t batch = std::max<std::size_t>(2 * bench.jobs, 8);
  *found = HackFound{};
  for (std::uint64_t next = 0; Since(start) < seconds;) {
    std::vector<HackInput> inputs;
    std::vector<std::size_t> strategies;
    for (std::size_t i = 0; i < batch; ++i) {
      std::size_t s = 0;
      inputs.push_back(HackCandidate(seed, next + i, &s));
      strategies.push_back(s);
    }
    std::vector<HackOutcome> outcomes;
    if (!HackRunAll(bench, inputs, &outcomes, message)) return false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      found->casesTried += inputs[i].cases.size();
      if (outcomes[i].failed) {
        found->found = true;
        found->input = inputs[i];
        found->strategy = strategies[i];
        found->index = next + i;
        found->seconds = Since(start);
        return true;
      }
    }
    next += batch;
    found->seconds = Since(start);
    if (status) status(*found);
  }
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
