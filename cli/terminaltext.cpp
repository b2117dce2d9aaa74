/*
 * Copies text in runs, breaking a run only at a control character, which is then kept or spelled
 * out.
 */
#include "cli/terminaltext.h"

#include "base/shownmessage.h"
#include "base/utf8chars.h"

namespace tunevault::cli {

std::string TerminalText(std::string_view bytes, bool tabSeparated) {
  std::string out;
  out.reserve(bytes.size());
  size_t run = 0;  // start of the bytes not yet appended
  for (size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    const size_t control = ControlBytesAt(bytes, i);
    if (control == 0) {
      // Steps over a whole character, so the 0x9b inside "\xc3\x9b" is not tested as a control of
      // its own.
      i += static_cast<unsigned char>(c) < 0x80 ? 1 : CharBytesAt(bytes, i);
      continue;
    }
    // A CR with no LF right after it is spelled out.
    const bool kept = c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ||
                      (c == '\t' && tabSeparated);
    out.append(bytes.substr(run, i - run));
    if (kept)
      out.push_back(c);
    else
      AppendShownBytes(out, bytes.substr(i, control));
    i += control;
    run = i;
  }
  out.append(bytes.substr(run));
  return out;
}

}  // namespace tunevault::cli
