// The scripted test backend: keys from a queue, tones and waits recorded.
#include "headless.h"

#include "cp866.h"

namespace console {

void HeadlessBackend::byte(int b, long hidden_polls) { script_.push_back({b & 0xFF, hidden_polls}); }

// Only the leading 0 carries the delay, so once it is read the scan code is visible at once.
void HeadlessBackend::ext(int scan_code, long hidden_polls) {
  script_.push_back({0, hidden_polls});
  script_.push_back({scan_code & 0xFF, 0});
}

void HeadlessBackend::type(std::string_view utf8, long hidden_polls) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const int c = unicode_to_cp866(decode_utf8(utf8, pos));
    byte(c < 0 ? '?' : c, hidden_polls);
  }
}

int HeadlessBackend::read_byte(const Frame& frame) {
  present(frame);
  if (script_.empty()) throw ScriptEnd{};
  idle_polls_ = 0;
  const int b = script_.front().byte;
  script_.pop_front();
  return b;
}

bool HeadlessBackend::key_waiting(const Frame&) {
  if (!script_.empty()) {
    // A reference, so the countdown stays in the queued item: with 2, two calls find no key and
    // the third does. A negative count never reaches 0, which hides the key until read_byte takes
    // it.
    long& hidden = script_.front().hidden_polls;
    if (hidden == 0) {
      idle_polls_ = 0;
      return true;
    }
    if (hidden > 0) --hidden;
  }
  if (++idle_polls_ > idle_poll_limit) throw ScriptEnd{};
  return false;
}

}  // namespace console
