/*
 * Lays the catalogue's disks out as a table and gives it to TableExportText. The rows are not
 * built beforehand: the source's function makes the cells of rows begin to end - 1 when it is
 * called, reading them through a reference to rows. IsoLocalTime makes the cell of the scan time.
 */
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
  // "2027-01-03T10:45:12+0100" has 24 characters, so the colon goes in after the first 22.
  return std::string(text, length - 2) + ":" + std::string(text + length - 2, 2);
}

std::string DiskTableText(ExportFormat format, const std::vector<DiskRow>& rows) {
  // The cells given to fn below must keep this order and number, since a cell belongs to its
  // column by its place alone.
  const std::vector<ExportColumn> columns = {
      {"label"},        {"songs", FieldKind::kNumber},   {"size", FieldKind::kNumber},
      {"capacity", FieldKind::kNumber}, {"free", FieldKind::kNumber}, {"scanned"},
      {"mounted", FieldKind::kFlag},    {"uuid"},                     {"folder"}};
  const TableSource source{rows.size(), [&rows](size_t begin, size_t end, const CellsFn& fn) {
                             for (size_t r = begin; r < end; ++r) {
                               const DiskFacts& disk = rows[r].disk;
                               const std::string songs = std::to_string(disk.songs), size = std::to_string(disk.bytes),
                                                 capacity = std::to_string(disk.capacity),
                                                 free = std::to_string(disk.free), scanned = IsoLocalTime(disk.scanned);
                               fn({disk.label, songs, size, capacity, free, scanned, rows[r].mounted ? "1" : "0",
                                   disk.uuidIsFolder ? std::string_view() : std::string_view(disk.uuid), disk.folder});
                             }
                           }};
  return TableExportText(format, columns, source);
}

}  // namespace tunevault
