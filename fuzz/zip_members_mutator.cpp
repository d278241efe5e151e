// libFuzzer's mutator for the sigrok session target. A byte changed in a zip mostly breaks a
// member's checksum or its deflate stream, and the reader gets no further than libzip's refusal:
// so half the mutations are made inside one member (its contents, now and then its name), with
// the archive made again around it, and the metadata, the units and the samples are fuzzed too.
// The other half change the archive's own bytes.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

struct Member {
  std::string name;
  std::string bytes;
};

// The most of an archive taken apart: more is left to the byte mutations.
constexpr zip_int64_t kMostMembers = 64;
constexpr std::size_t kMostMemberBytes = std::size_t{1} << 20;

// Every member of the archive in `data`; nothing when libzip cannot read one whole.
std::optional<std::vector<Member>> Members(std::uint8_t* data, std::size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (source != nullptr) zip_source_free(source);
    return std::nullopt;
  }
  std::vector<Member> members;
  bool whole = true;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count && i < kMostMembers && whole; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive, index, 0);
    zip_file_t* file = name ? zip_fopen_index(archive, index, 0) : nullptr;
    if (file == nullptr) {
      whole = false;
      break;
    }
    Member member{name, {}};
    char chunk[4096];
    zip_int64_t read = 0;
    while (member.bytes.size() < kMostMemberBytes &&
           (read = zip_fread(file, chunk, sizeof chunk)) > 0) {
      member.bytes.append(chunk, static_cast<std::size_t>(read));
    }
    whole = read >= 0;
    zip_fclose(file);
    members.push_back(std::move(member));
  }
  zip_discard(archive);  // and its source
  if (!whole) return std::nullopt;
  return members;
}

// The members as a zip, deflated as sigrok writes them or stored.
std::optional<std::string> ArchiveOf(const std::vector<Member>& members, bool stored) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (buffer != nullptr) zip_source_free(buffer);
    return std::nullopt;
  }
  zip_source_keep(buffer);
  bool added = true;
  for (const Member& member : members) {
    zip_source_t* source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    const zip_int64_t index =
        source ? zip_file_add(archive, member.name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      if (source != nullptr) zip_source_free(source);
      added = false;
      break;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (!added || zip_close(archive) != 0) {
    zip_discard(archive);  // an archive zip_close refused is still open
    zip_source_free(buffer);
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    std::string read(stat.size, '\0');
    if (zip_source_read(buffer, read.data(), stat.size) == static_cast<zip_int64_t>(stat.size)) {
      bytes = std::move(read);
    }
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return bytes;
}

// One member's contents (or, one time in eight, its name) mutated, the archive made again.
std::optional<std::string> MutatedInside(std::uint8_t* data, std::size_t size,
                                         std::minstd_rand& random) {
  auto members = Members(data, size);
  if (!members || members->empty()) return std::nullopt;
  Member& chosen = (*members)[random() % members->size()];
  std::string& text = random() % 8 == 0 ? chosen.name : chosen.bytes;
  const std::size_t held = text.size();
  text.resize(held + 64);  // room to grow
  text.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(text.data()), held, text.size()));
  return ArchiveOf(*members, random() % 2 == 0);
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 2 == 0) {
    const auto archive = MutatedInside(data, size, random);
    if (archive && !archive->empty() && archive->size() <= maxSize) {
      std::memcpy(data, archive->data(), archive->size());
      return archive->size();
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
