#pragma once
// The whole of one stream of a compound file's current storage, for readers that take a stream
// apart in memory (older model files, file previews). The bytes are read in blocks, so that the
// memory taken follows the bytes really there and never a length the file's directory claims.

#include <cstdint>
#include <string>
#include <vector>

class utSSFile;

// False, bytes emptied, when the stream is missing or ends before its stated length.
bool ReadStreamBytes(utSSFile& file, const std::string& name, std::vector<uint8_t>& bytes);
