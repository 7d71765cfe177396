// Fuzz target: the number reads, LineEndAhead, SkipLine and FinishRead on arbitrary
// bytes, served through a channel whose refills hand out chunks whose sizes come
// from the input too, held after every operation to the slow model beside it.
//
// The input: the first byte gives the number L of script bytes (its low seven bits)
// and whether the channel has a statement-end operation (its top bit); then L
// script bytes, then the text. Script byte b: its low three bits pick the next
// operation, its high five bits the size of the refill of the same number (taken
// round the script): 1 to 24, 250 to 256, or 31 for a refill that fails; for the
// group read, also the group size and bound.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz/textin_model.h"
#include "runtime/channel.h"
#include "runtime/textin.h"

namespace {

constexpr uint16_t RefillFault = 161;  // a read fault, as a failed read of a disk file stores

const uint8_t* script = nullptr;
size_t scriptLength = 0;

textinmodel::Refill RefillOf(size_t number) {
  uint32_t code = script[number % scriptLength] >> 3;
  if (code == 31) return {0, RefillFault};
  if (code < 24) return {static_cast<int32_t>(code + 1), 0};
  return {static_cast<int32_t>(226 + code), 0};  // 250 to 256
}

// The channel's own side of the refills.
std::string text;
size_t delivered = 0;
size_t refills = 0;
size_t statementEnds = 0;

void FuzzRefill(TextChannel& channel) {
  textinmodel::Refill r = RefillOf(refills++);
  channel.cursor = 0;
  channel.filled = 0;
  if (r.code != 0) {
    IoError = r.code;
    return;
  }
  size_t n = std::min(static_cast<size_t>(r.bytes), text.size() - delivered);
  memcpy(channel.buffer, text.data() + delivered, n);
  delivered += n;
  channel.filled = static_cast<int32_t>(n);
}

void CountStatementEnd(TextChannel&) {
  statementEnds += 1;
}

[[noreturn]] void Mismatch(const char* what, size_t step, uint64_t real, uint64_t model) {
  fprintf(stderr, "text input differs from the model at step %zu: %s is %llu, the model's %llu\n",
          step, what, static_cast<unsigned long long>(real),
          static_cast<unsigned long long>(model));
  abort();
}

void Same(const char* what, size_t step, uint64_t real, uint64_t model) {
  if (real != model) Mismatch(what, step, real, model);
}

// The conversions of a gathered token, exposed on their own, agree with the model's.
void CheckConversions(const std::string& token, size_t step) {
  ShortText t;
  t.length = static_cast<uint8_t>(token.size());
  memcpy(t.chars, token.data(), token.size());
  int32_t failPosition = 0;
  uint32_t u = TextToUnsigned(t, failPosition);
  textinmodel::Converted mu = textinmodel::ToUnsigned(token);
  Same("unsigned value", step, u, mu.pattern);
  Same("unsigned refusal", step, failPosition != 0, mu.failPosition != 0);
  if (mu.failDigit)
    Same("unsigned failure position", step, static_cast<uint64_t>(failPosition), mu.failPosition);
  int32_t s = TextToSigned(t, failPosition);
  textinmodel::Converted ms = textinmodel::ToSigned(token);
  Same("signed value", step, static_cast<uint32_t>(s), ms.pattern);
  Same("signed refusal", step, failPosition != 0, ms.failPosition != 0);
  if (ms.failDigit)
    Same("signed failure position", step, static_cast<uint64_t>(failPosition), ms.failPosition);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  scriptLength = data[0] & 0x7F;
  bool hasStatementEnd = (data[0] & 0x80) != 0;
  if (scriptLength == 0 || scriptLength + 1 > size) return 0;
  script = data + 1;
  text.assign(reinterpret_cast<const char*>(data + 1 + scriptLength), size - 1 - scriptLength);
  delivered = 0;
  refills = 0;
  statementEnds = 0;
  IoError = 0;

  static TextChannel channel;
  NameChannel(channel, MakeShortText("fuzz"));
  channel.mode = ChannelReading;
  channel.onTransfer = FuzzRefill;
  channel.onStatementEnd = hasStatementEnd ? CountStatementEnd : nullptr;

  textinmodel::Channel model;
  model.text = text;
  model.schedule = RefillOf;
  model.hasStatementEnd = hasStatementEnd;

  for (size_t step = 0; step < scriptLength; ++step) {
    uint64_t real = 0;
    uint64_t expected = 0;
    switch (script[step] & 7) {
      case 0:
        real = ReadUnsigned(channel);
        expected = textinmodel::ReadNumber(model, false);
        break;
      case 1: {
        std::string token;
        real = static_cast<uint32_t>(ReadSigned(channel));
        expected = textinmodel::ReadNumber(model, true, &token);
        CheckConversions(token, step);
        break;
      }
      case 6: {
        // Groups of one to four numbers from the buffer, at most 1 to 4 of them (from
        // the script byte's high bits): the model reads as many groups with the
        // line-end test and its statements, and must find no line end before any.
        const int32_t groupSize = 1 + (script[step] >> 3 & 3);
        const int32_t mostGroups = 1 + (script[step] >> 5 & 3);
        int32_t values[4 * 4 + ChannelCapacity / 2];
        const int32_t groups = ReadSignedGroups(channel, values, groupSize, mostGroups);
        Same("groups within the bound", step, groups <= mostGroups, 1);
        for (int32_t k = 0; k < groups * groupSize; ++k) {
          if (k % groupSize == 0)
            Same("line end before a group", step, textinmodel::LineEndAhead(model), 0);
          Same("a number of a group", step, static_cast<uint32_t>(values[k]),
               textinmodel::ReadNumber(model, true));
          textinmodel::FinishRead(model);
        }
        real = expected = static_cast<uint64_t>(groups);
        break;
      }
      case 2:
        real = LineEndAhead(channel);
        expected = textinmodel::LineEndAhead(model);
        break;
      case 3:
        SkipLine(channel);
        textinmodel::SkipLine(model);
        break;
      case 4:
        FinishRead(channel);
        textinmodel::FinishRead(model);
        break;
      case 5:
        // What the statement check does first: the pending code is taken away.
        IoError = 0;
        model.error = 0;
        break;
      case 7: {
        // Open for writing, then closed, then open for reading again.
        uint32_t next = model.mode == textinmodel::Reading   ? ChannelWriting
                        : model.mode == textinmodel::Writing ? ChannelClosed
                                                             : ChannelReading;
        channel.mode = next;
        model.mode = next;
        break;
      }
    }
    Same("result", step, real, expected);
    Same("IoError", step, IoError, model.error);
    Same("cursor", step, static_cast<uint32_t>(channel.cursor),
         static_cast<uint32_t>(model.cursor));
    Same("filled", step, static_cast<uint32_t>(channel.filled),
         static_cast<uint32_t>(model.filled));
    Same("refills", step, refills, model.refills);
    Same("bytes handed out", step, delivered, model.delivered);
    Same("statement ends", step, statementEnds, model.statementEnds);
  }
  IoError = 0;
  return 0;
}
