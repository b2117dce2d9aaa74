/*
 * Copies the text in one pass, appending the stretches between control bytes whole and each
 * control byte either as it is or in its written-out form.
 */
#include "cli/terminaltext.h"

#include "base/shownmessage.h"

namespace tunevault::cli {

namespace {

// The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative where char is
// signed.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

std::string TerminalText(std::string_view bytes, bool tabSeparated) {
  std::string out;
  out.reserve(bytes.size());
  size_t run = 0;  // start of the bytes not yet appended
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (!IsControl(c)) continue;
    const bool kept = c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ||
                      (c == '\t' && tabSeparated);
    out.append(bytes.substr(run, i - run));
    if (kept)
      out.push_back(c);
    else
      AppendShownBytes(out, bytes.substr(i, 1));
    run = i + 1;
  }
  out.append(bytes.substr(run));
  return out;
}

}  // namespace tunevault::cli
