#include "catalogue/disktable.h"

#include <ctime>

namespace tunevault {

std::string IsoLocalTime(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm local{};
  localtime_r(&when, &local);
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // +0100 becomes +01:00.
  if (length < 5) return std::string(text, length);
  return std::string(text, length - 2) + ":" + std::string(text + length - 2, 2);
}

std::string DiskTableText(ExportFormat format, const std::vector<DiskRow>& rows) {
  static constexpr const char* kFields[] = {"label", "songs", "size", "capacity", "free",
                                            "scanned", "mounted", "uuid", "folder"};
  std::string out;
  const char separator = format == ExportFormat::kCsv ? ',' : '\t';
  if (format == ExportFormat::kJson) {
    out += "[\n";
  } else {
    for (const char* field : kFields) {
      if (field != kFields[0]) out.push_back(separator);
      out += field;
    }
    out.push_back('\n');
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const DiskFacts& disk = rows[r].disk;
    const std::string numbers[] = {std::to_string(disk.songs), std::to_string(disk.bytes),
                                   std::to_string(disk.capacity), std::to_string(disk.free)};
    const std::string uuid = disk.uuidIsFolder ? std::string() : disk.uuid;
    const std::string scanned = IsoLocalTime(disk.scanned);
    if (format == ExportFormat::kJson) {
      out += "{\"label\": ";
      AppendJsonText(out, disk.label);
      for (int n = 0; n < 4; ++n) out += std::string(", \"") + kFields[n + 1] + "\": " + numbers[n];
      out += ", \"scanned\": \"" + scanned + "\", \"mounted\": ";
      out += rows[r].mounted ? "true" : "false";
      out += ", \"uuid\": ";
      AppendJsonText(out, uuid);
      out += ", \"folder\": ";
      AppendJsonText(out, disk.folder);
      out += r + 1 < rows.size() ? "},\n" : "}\n";
      continue;
    }
    const auto text = [&](std::string_view field) {
      if (format == ExportFormat::kCsv)
        AppendCsvText(out, field);
      else
        AppendTsvText(out, field);
    };
    text(disk.label);
    for (const std::string& number : numbers) out += separator + number;
    out += separator + scanned + separator + (rows[r].mounted ? "1" : "0") + separator;
    text(uuid);
    out.push_back(separator);
    text(disk.folder);
    out.push_back('\n');
  }
  if (format == ExportFormat::kJson) out += "]\n";
  return out;
}

}  // namespace tunevault
