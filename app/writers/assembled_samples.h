// The samples of several decoded files of one sensor variant, as one
// dataset: a float's life (every cycle of one sensor) or, per sensor, the
// files of one cycle. The float room gathers them; the writers render them
// with the single-file schema, plus the cycle of each sample.
#pragma once

#include "writers/decoded_file.h"
#include "writers/quality_report_columns.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xelo {

// One sample: its phase section, its cycle (none when unknown) and its
// bytes in the variant's sample layout.
struct AssembledSample {
    std::uint8_t phase;
    std::optional<std::int32_t> cycle;
    const std::uint8_t* bytes;
};

// One dataset: `head` describes it as a DecodedFile does a single file (its
// area is empty; its sourceName names the files it comes from), `samples`
// are its samples in cycle order, then in the order of each file's report;
// `quality` holds their flags and seawater properties in the same order,
// each file's as that file's own reports have them.
struct AssembledDataset {
    DecodedFile head;
    std::vector<AssembledSample> samples;
    FileQuality quality;
    // The bytes the samples point into, when the dataset holds its own.
    std::vector<std::uint8_t> storage;
    // The lines head.cutRecords shows.
    std::vector<std::string> cutRecords = {};
};

// A dataset handed to a writer piece by piece, so that no writer needs all
// its samples in memory at once: each piece is a dataset of the same head
// holding the next samples (and their quality) in the dataset's order.
class DatasetPieces {
  public:
    virtual ~DatasetPieces() = default;
    virtual std::size_t count() const = 0;
    // Piece `index` (0 to count() - 1), valid until the next call; throws
    // std::runtime_error when its samples cannot be read.
    virtual const AssembledDataset& piece(std::size_t index) = 0;
};

// A whole dataset as one piece.
class WholeDataset final : public DatasetPieces {
  public:
    explicit WholeDataset(const AssembledDataset& data) : data_(data) {}
    std::size_t count() const override { return 1; }
    const AssembledDataset& piece(std::size_t) override { return data_; }

  private:
    const AssembledDataset& data_;
};

} // namespace xelo
