/*
 * Lays out a pax archive as one forward stream. WriteArchive writes the optional global header,
 * passes each entry through WriteEntry in turn and ends with Finish. WriteEntry puts an extended
 * header before an entry whose name, time or size the plain header cannot carry, then the header
 * itself, then a file's data. All bytes go through one RecordWriter, whose running total decides
 * the padding, so the order of calls is the layout of the archive. Nothing already written is
 * changed later, which is why an entry's size must be known before its data is read.
 */
#include "tape/archive/tar_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "tape/archive/pax_records.h"
#include "tape/archive/tar_block.h"

namespace tapefront::tape::archive {
namespace {

// Collects bytes into whole records for the sink.
class RecordWriter {
 public:
  explicit RecordWriter(ByteSink& sink) : sink_(sink) {}

  void Write(const char* data, std::size_t size) {
    while (size > 0) {
      // Between calls used_ stays below kRecordSize, because a full record is sent and reset at
      // once, so each pass has room for at least one byte.
      const std::size_t part = std::min(size, kRecordSize - used_);
      std::memcpy(record_.data() + used_, data, part);
      used_ += part;
      data += part;
      size -= part;
      written_ += part;
      if (used_ == kRecordSize) {
        sink_.Write(record_.data(), kRecordSize);
        used_ = 0;
      }
    }
  }
  // Zeros up to the next block boundary.
  void PadBlock() { Zeros((kBlockSize - written_ % kBlockSize) % kBlockSize); }
  // The archive's end: two zero blocks, then zeros to the record's end.
  std::uint64_t Finish() {
    // A header and one data block make 1024 bytes; the two zero blocks bring that to 2048 and the
    // next line adds 8192 to reach 10240. The outer remainder keeps a record that is already full
    // from being followed by a whole record of zeros. No destructor sends a partly filled record,
    // so without this call the tail never reaches the sink.
    Zeros(2 * kBlockSize);
    Zeros((kRecordSize - used_) % kRecordSize);
    return written_;
  }

 private:
  void Zeros(std::size_t size) {
    static constexpr std::array<char, kBlockSize> kZeros{};
    for (; size > 0; size -= std::min(size, kBlockSize))
      Write(kZeros.data(), std::min(size, kBlockSize));
  }

  ByteSink& sink_;
  std::array<char, kRecordSize> record_{};
  std::size_t used_ = 0;
  // Counts bytes accepted, including those still waiting in record_, so block padding is right
  // wherever the record stands.
  std::uint64_t written_ = 0;
};

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The ustar name and prefix for `name`, when it fits them in plain ASCII.
std::optional<std::pair<std::string, std::string>> UstarName(const std::string& name) {
  // Pax records are defined as UTF-8 while the ustar fields have no stated encoding, so other
  // names go into a "path" record.
  if (!IsAscii(name)) return std::nullopt;
  if (name.size() <= field::kName.length) return std::pair{std::string(), name};
  // The prefix ends at a '/', which is left out; the name after it must not be empty.
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    if (slash > field::kPrefix.length) break;
    // The first slash that leaves at most 100 bytes wins, giving the shortest prefix. With slashes
    // at 30 and 60 in a 150-byte name, the first leaves 119 bytes and the second 89, so the prefix
    // is 60 bytes long. The second test rejects the closing slash of a folder.
    if (name.size() - slash - 1 <= field::kName.length && slash + 1 < name.size()) {
      return std::pair{name.substr(0, slash), name.substr(slash + 1)};
    }
  }
  return std::nullopt;
}

// WriteExtension fills this by position, so the order of the fields matters.
struct HeaderFields {
  std::string name;
  std::string prefix;
  char type = '0';
  std::uint32_t mode = 0644;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
};

// PutOctal keeps just the low digits of a number too large for its field, so callers check size
// and time first and pass 0 for what does not fit.
void WriteHeader(RecordWriter& out, const HeaderFields& fields) {
  std::array<char, kBlockSize> block{};
  PutField(block.data(), field::kName, fields.name);
  PutOctal(block.data(), field::kMode, fields.mode & 07777);
  PutOctal(block.data(), field::kUid, 0);
  PutOctal(block.data(), field::kGid, 0);
  PutOctal(block.data(), field::kSize, fields.size);
  PutOctal(block.data(), field::kMtime, static_cast<std::uint64_t>(fields.mtime));
  block[field::kType.offset] = fields.type;
  PutField(block.data(), field::kMagic, kPosixMagic);
  PutOctal(block.data(), field::kDeviceMajor, 0);
  PutOctal(block.data(), field::kDeviceMinor, 0);
  PutField(block.data(), field::kPrefix, fields.prefix);
  // The sum covers the whole block, so this must follow the last field.
  PutChecksum(block.data());
  out.Write(block.data(), block.size());
}

// An extended header ('x' or 'g') holding `records`.
void WriteExtension(RecordWriter& out, char type, const std::string& name, std::int64_t mtime,
                    const std::string& records) {
  WriteHeader(out, {name, "", type, 0644, records.size(), mtime});
  out.Write(records.data(), records.size());
  out.PadBlock();
}

// Where GNU tar names an entry's extended header: its folder, "PaxHeaders", its own name.
std::string ExtensionName(const std::string& name) {
  // "docs/a.txt" gives "docs/PaxHeaders/a.txt", and "a.txt" gives "./PaxHeaders/a.txt".
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  return (folder + "/PaxHeaders/" + base).substr(0, field::kName.length);
}

// A time the header's octal field cannot hold goes into a record; the field keeps 0.
bool FitsHeader(std::int64_t mtime) {
  // The 12-byte field holds 11 octal digits, so the largest time that fits is 8589934591.
  return mtime >= 0 && FitsOctal(static_cast<std::uint64_t>(mtime), field::kMtime);
}

void WriteData(RecordWriter& out, const ArchiveEntry& entry, FileSource& files) {
  std::array<char, 64 * 1024> buffer;
  for (std::uint64_t left = entry.size; left > 0;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    const std::size_t got = files.Read(entry, buffer.data(), wanted);
    // The header with the promised size is already written, so a short file cannot be put right
    // here. A file that has grown is read only up to that size.
    if (got == 0) throw FileShrank(entry.name);
    const std::size_t used = std::min(got, wanted);
    out.Write(buffer.data(), used);
    left -= used;
  }
  out.PadBlock();
}

// Relative, without empty, "." or ".." parts and without NUL: what any reader restores as named.
bool IsPlainRelativeName(const std::string& name) {
  if (name.find('\0') != std::string::npos) return false;
  for (std::size_t start = 0;;) {
    // For the last part slash is npos and the length comes out huge; substr cuts it to what is
    // left.
    const std::size_t slash = name.find('/', start);
    const std::string_view part = std::string_view(name).substr(start, slash - start);
    // The empty part catches an empty name, a leading or trailing '/' and a doubled one.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

void WriteEntry(RecordWriter& out, const ArchiveEntry& entry, FileSource& files) {
  if (!IsPlainRelativeName(entry.name)) {
    throw std::invalid_argument("not a plain relative name: " + entry.name);
  }
  // The added slash counts towards the field's length: a folder name of 100 bytes becomes 101 and
  // needs a prefix or a "path" record.
  const std::string stored = entry.folder ? entry.name + "/" : entry.name;
  const std::uint64_t size = entry.folder ? 0 : entry.size;
  const auto ustar = UstarName(stored);
  const bool time_fits = FitsHeader(entry.mtime);
  const bool size_fits = FitsOctal(size, field::kSize);
  std::string records;
  if (!ustar) records += PaxRecord("path", stored);
  // The octal field holds whole seconds, so a fraction needs the record even when the seconds fit.
  if (!time_fits || entry.mtime_nanoseconds != 0) {
    records += PaxRecord("mtime", FormatPaxTime({entry.mtime, entry.mtime_nanoseconds}));
  }
  if (!size_fits) records += PaxRecord("size", std::to_string(size));
  const std::int64_t header_mtime = time_fits ? entry.mtime : 0;
  // Takes entry.name, not stored, since a folder's closing slash would leave the base name empty.
  if (!records.empty()) WriteExtension(out, 'x', ExtensionName(entry.name), header_mtime, records);

  HeaderFields fields;
  if (ustar) {
    fields.prefix = ustar->first;
    fields.name = ustar->second;
  } else {
    // A cut name for readers that ignore pax records; for the others the "path" record replaces
    // it.
    fields.name = stored.substr(0, field::kName.length);
  }
  fields.type = entry.folder ? '5' : '0';
  fields.mode = entry.mode;
  // The "size" record holds the real size when this is 0, and WriteData still writes entry.size
  // bytes.
  fields.size = size_fits ? size : 0;
  fields.mtime = header_mtime;
  WriteHeader(out, fields);
  if (!entry.folder) WriteData(out, entry, files);
}

}  // namespace

std::uint64_t WriteArchive(ByteSink& sink, const std::optional<ArchiveLabel>& label,
                           const std::vector<ArchiveEntry>& entries, FileSource& files) {
  RecordWriter out(sink);
  if (label) {
    std::string records = PaxRecord("GNU.volume.label", label->text);
    for (const auto& [key, value] : label->records) records += PaxRecord(key, value);
    // A global header applies to the entries after it, so it has to come first.
    WriteExtension(out, 'g', "GlobalHead.0.1", FitsHeader(label->time) ? label->time : 0, records);
  }
  for (const ArchiveEntry& entry : entries) WriteEntry(out, entry, files);
  // Not reached when an entry throws: the archive then has no end blocks, and the last partial
  // record is not sent.
  return out.Finish();
}

}  // namespace tapefront::tape::archive
