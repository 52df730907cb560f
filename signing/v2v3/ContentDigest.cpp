#include "signing/v2v3/ContentDigest.h"

#include <atomic>
#include <vector>

#include "platform/ParallelWork.h"

namespace pendrok {

namespace {

constexpr std::uint64_t kChunkSize = std::uint64_t{1} << 20;

struct Chunk {
  const DigestSection* section;
  std::uint64_t start;  // in the section
  std::uint64_t length;
};

std::uint64_t sectionLength(const DigestSection& section) { return section.fileLength + section.tail.size(); }

Bytes littleEndian32(std::uint32_t value) {
  Bytes out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
  return out;
}

// Reads a piece of the section into `buffer`.
bool readChunk(const Chunk& chunk, Bytes& buffer) {
  buffer.resize(static_cast<std::size_t>(chunk.length));
  const DigestSection& section = *chunk.section;
  std::uint64_t done = 0;
  if (chunk.start < section.fileLength) {
    const std::uint64_t fromFile = std::min(chunk.length, section.fileLength - chunk.start);
    if (!section.file->readExactlyAt(static_cast<std::int64_t>(section.fileOffset + chunk.start), buffer.data(),
                                     static_cast<std::size_t>(fromFile))) {
      return false;
    }
    done = fromFile;
  }
  if (done < chunk.length) {
    const std::uint64_t tailStart = chunk.start + done - section.fileLength;
    section.tail.copy(buffer.data() + done, static_cast<std::size_t>(chunk.length - done),
                      static_cast<std::size_t>(tailStart));
  }
  return true;
}

}  // namespace

std::optional<Bytes> contentDigest(crypto::HashAlgorithm algorithm, const DigestSection& entries,
                                   const DigestSection& centralDirectory, const DigestSection& end,
                                   const WorkShare& share) {
  std::vector<Chunk> chunks;
  for (const DigestSection* section : {&entries, &centralDirectory, &end}) {
    const std::uint64_t length = sectionLength(*section);
    for (std::uint64_t start = 0; start < length; start += kChunkSize) {
      chunks.push_back({section, start, std::min(kChunkSize, length - start)});
    }
  }
  const std::size_t digestLength = crypto::hashLength(algorithm);
  Bytes digests(chunks.size() * digestLength, '\0');
  std::atomic<bool> failed{false};
  {
    ParallelWork work(chunks.size(), [&](std::size_t index) {
      thread_local Bytes buffer;
      if (failed || !readChunk(chunks[index], buffer)) {
        failed = true;
        return;
      }
      const Bytes prefix = '\xa5' + littleEndian32(static_cast<std::uint32_t>(chunks[index].length));
      const Bytes digest = crypto::hash(algorithm, {prefix, buffer});
      digest.copy(digests.data() + index * digestLength, digestLength);
    }, share);
    work.wait();
    if (work.stopped()) failed = true;
  }
  if (failed) return std::nullopt;
  const Bytes prefix = '\x5a' + littleEndian32(static_cast<std::uint32_t>(chunks.size()));
  return crypto::hash(algorithm, {prefix, digests});
}

}  // namespace pendrok
