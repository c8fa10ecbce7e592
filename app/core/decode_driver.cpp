#include "core/decode_driver.h"

#include "core/driver_messages.h"
#include "core/file_sink.h"
#include "core/paths.h"
#include "core/platform_files.h"
#include "core/report_batch.h"
#include "core/sensor_branches.h"
#include "floats/float_assembly.h"
#include "floats/identity.h"
#include "framing/bytes.h"
#include "framing/tags.h"
#include "writers/classic_report.h"
#include "writers/memory_pages.h"
#include "writers/quality_report_columns.h"
#include "writers/quoted_name.h"
#include "writers/tidy_report.h"
#include "xelo_library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace xelo {
namespace {

// Data files from this size on have the whole result area mapped first.
constexpr std::int64_t kMapWholeAreaFrom = 65536;

constexpr std::string_view kSummaryLabel[6] = {
    "- Descent: ", "- Park: ", "- Deep profile: ", "- Short park: ", "- Ascent: ", "- Surface: "};

// ' (the old report "a" is kept)', for the targets that are.
std::string keptText(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    std::string text = kept.size() == 1 ? " (the old report " : " (the old reports ";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) text += i + 1 == kept.size() ? " and " : ", ";
        text += quotedName(kept[i]);
    }
    return text + (kept.size() == 1 ? " is kept)" : " are kept)");
}

// The report's name is the data file's own name: "csv" exactly, or in any
// case where names ignore case (by design, see docs/decisions.md#d4).
bool endsWithCsv(std::string_view name) {
    return nameEndsWith(name, "csv");
}

// Writes the report of `format` to a temporary file beside `target`. Null,
// with the failure in `outcome`, when it cannot be written whole. A NetCDF
// report is written by the netCDF library into the reserved temporary file,
// by its name, while the output keeps it open.
std::unique_ptr<OutputFile> prepareReport(ProgramState& state, const DecodedFile& decoded,
                                          OutputFormat format, const std::string& target,
                                          DecodeOutcome& outcome) {
    FileError error;
    auto file = state.fileSystem->createReplacement(target, error);
    if (!file) {
        setWriteFailure(outcome, target, error);
        return nullptr;
    }
    if (format == NetcdfOutput) {
        std::string why;
        if (!state.netcdfWriter(decoded, file->temporaryPath(), why)) {
            setWriteFailure(outcome, target, FileError{});
            outcome.detail = why;
            return nullptr;
        }
        return file;
    }
    FileSink sink(*file, error);
    BlockWriter out(sink, state.output, sizeof state.output);
    if (format == ClassicOutput)
        writeClassicReport(decoded.area, *decoded.variant.format, state.line, out);
    else
        writeTidyReport(decoded, state.line, out);
    if (!out.finish()) {
        setWriteFailure(outcome, target, error);
        return nullptr;
    }
    return file;
}

// Writes every requested format to its temporary file first; a report that
// cannot be written changes no file. Then each report replaces its target,
// in format order, or waits in the batch to do so.
bool writeReports(ProgramState& state, const DecodeRequest& request, const std::string& name,
                  const DecodedFile& decoded, DecodeOutcome& outcome) {
    std::vector<std::unique_ptr<OutputFile>> pending;
    std::vector<std::string> all;
    std::vector<OutputFormat> formats;
    for (const OutputFormatName& format : kOutputFormats) {
        if ((state.request.formats & format.format) == 0) continue;
        all.push_back(reportNameFor(name, state.outputFolder, format.format));
        formats.push_back(format.format);
    }
    for (std::size_t k = 0; k < all.size(); ++k) {
        const std::string& target = all[k];
        pending.push_back(prepareReport(state, decoded, formats[k], target, outcome));
        if (!pending.back()) {
            // None of the file's reports replaced its target.
            std::vector<std::string> kept;
            for (const std::string& other : all)
                if (other != target && fileExists(other)) kept.push_back(other);
            outcome.detail += keptText(kept);
            return false;
        }
    }
    std::vector<std::string> targets;
    for (const auto& report : pending)
        targets.push_back(report->targetPath());
    FileError error;
    if (request.batch) {
        std::size_t failed = 0;
        if (!request.batch->addAll(std::move(pending), failed, error)) {
            setWriteFailure(outcome, targets[failed], error);
            return false;
        }
    } else if (pending.size() > 1) {
        // Several reports: committed together, all or none.
        ReportBatch together(*state.fileSystem);
        std::size_t failed = 0;
        if (!together.addAll(std::move(pending), failed, error)) {
            setWriteFailure(outcome, targets[failed], error);
            return false;
        }
        outcome.reports = targets;
        const std::vector<FileError> results = together.commit();
        settleReports(outcome, results);
        return outcome.reports.size() == targets.size();
    } else {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (!pending[i]->commit(error)) {
                setWriteFailure(outcome, targets[i], error);
                return false;
            }
        }
    }
    outcome.reports = std::move(targets);
    return true;
}

} // namespace

namespace {

// Maps the pages of `area` that a decode writing the counts `decoded` holds
// (each section's count and its samples, one more for a probe's extra
// record) will fill.
void mapSectionsInUse(std::uint8_t* area, const std::uint8_t* decoded, const ResultLayout& layout) {
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        const std::uint32_t capacity = layout.capacity[static_cast<std::size_t>(phase)];
        const std::uint32_t count =
            std::min<std::uint32_t>(loadU16(decoded + layout.countOffset(phase)) + 1u, capacity);
        const std::uint32_t from = layout.countOffset(phase);
        mapPagesForWriting(area + from, layout.arrayOffset(phase) + count * layout.stride - from);
    }
}

// Data that end inside a record decode as if that record were not there.
// The same data followed by filler tell: after a whole last record only
// filler follows, which no decoder reads as a record; a cut record is
// completed by it and gives one record more, in its phase. Only data that
// open with a phase tag are probed: the others are decoded in the phase the
// previous file left, which the probe cannot meet again. The probe ends in
// the library's phase and mode where the decode ended.
int phaseOfCutRecord(ProgramState& state, DecodeFunction decode, std::int64_t length,
                     std::int32_t code, const ReportVariant& variant) {
    constexpr std::size_t kFiller = 4096; // more than any record
    if (length < 2 || static_cast<std::size_t>(length) + kFiller > kReadBufferSize) return -1;
    const std::string_view data(reinterpret_cast<const char*>(state.ReadBuffer) + 1,
                                static_cast<std::size_t>(length) - 1);
    if (std::none_of(std::begin(kPhaseTags), std::end(kPhaseTags),
                     [&](const Tag& tag) { return data.starts_with(tag.text); }))
        return -1;
    if (!state.probeArea) {
        state.probeArea.reset(static_cast<std::uint8_t*>(std::calloc(kDecodeBufferSize, 1)));
        if (!state.probeArea) throw std::bad_alloc();
    }
    mapSectionsInUse(state.probeArea.get(), state.DecodeBuffer, variant.format->layout);
    std::memset(state.ReadBuffer + length, 0x1A, kFiller);
    const std::int32_t probed = decode(state.probeArea.get(), state.ReadBuffer,
                                       static_cast<std::int32_t>(length + kFiller));
    const SectionCounts before = reportedCounts(state.DecodeBuffer, *variant.format);
    const SectionCounts after = reportedCounts(
        std::span<const std::uint8_t>(state.probeArea.get(), kDecodeBufferSize), *variant.format);
    if (probed == code && before == after) return -1;
    for (int phase = 0; phase < kPhaseCount; ++phase)
        if (before[static_cast<std::size_t>(phase)] != after[static_cast<std::size_t>(phase)])
            return phase;
    return -1;
}

} // namespace

std::string reportNameFor(const std::string& dataFile, const std::string& outputFolder,
                          OutputFormat format) {
    std::string name = dataFile.substr(0, dataFile.size() >= 3 ? dataFile.size() - 3 : 0);
    for (const OutputFormatName& known : kOutputFormats)
        if (known.format == format) name += known.ending;
    if (outputFolder.empty()) return name;
    std::string folder = outputFolder;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + std::string(fileNameOnly(name));
}

void settleReports(DecodeOutcome& outcome, std::span<const FileError> results) {
    const std::vector<std::string> targets = outcome.reports;
    std::size_t failed = targets.size();
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < targets.size() && i < results.size(); ++i) {
        if (results[i].code == FileError::kOldReportKept)
            kept.push_back(targets[i]);
        else if (results[i].code != 0 && !results[i].heldBack() && failed == targets.size())
            failed = i;
    }
    if (failed == targets.size()) return;
    setWriteFailure(outcome, targets[failed], results[failed]);
    outcome.detail += keptText(kept);
}

void setWriteFailure(DecodeOutcome& outcome, const std::string& target, const FileError& error) {
    outcome.kind = MessageKind::Error;
    outcome.message = "Cannot write file " + quotedName(target);
    outcome.detail = error.reason();
    outcome.writeRefused = error.writeRefused();
    outcome.reportWritten = false;
    outcome.reports.clear();
}

DecodeOutcome DecodeDataFile(ProgramState& state, const DecodeRequest& request) {
    DecodeOutcome outcome;
    auto finish = [&]() {
        if (request.interactive && state.presenter)
            state.presenter->show(outcome.kind, outcome.message);
        return outcome;
    };
    auto fail = [&](std::string text, std::string detail = {}) {
        outcome.kind = MessageKind::Error;
        outcome.message = std::move(text);
        outcome.detail = std::move(detail);
        return finish();
    };

    const char* fileName = request.fileName;
    const std::size_t nameLength = fileName ? std::strlen(fileName) : 0;
    if (nameLength >= kFileNameBufferSize)
        return fail("The file name is too long (1024 characters or more)");
    const std::string name(fileName ? fileName : "", nameLength);
    if (name.find(".hex") == std::string::npos) return fail(std::string(kNotHexMessage));
    if ((state.request.formats & ClassicOutput) != 0 && endsWithCsv(name))
        return fail("The report of " + quotedName(name) + " would overwrite the file itself");

    std::int64_t bytesRead = -1;
    FileError readError;
    {
        FileError error;
        auto input = state.fileSystem->openForReading(name, error);
        if (!input) return fail(std::string(kFileOpenErrorMessage), error.reason());
        bytesRead = input->read(state.ReadBuffer, kReadBufferSize, readError);
    }

    const SensorBranch* branch =
        request.sensor ? request.sensor : branchForName(fileNameOnly(name)); // docs/decisions.md#d1
    if (!branch) {
        outcome.unknownSensor = UnknownSensor::NoTag;
        return fail(std::string(kUnknownSensorMessage),
                    "no sensor tag in the name " + quotedName(fileNameOnly(name)));
    }

    const auto decode = reinterpret_cast<DecodeFunction>(state.library.entries[branch->entry]);
    if (!decode) {
        if (!state.library.loaded()) return fail("No decoding library is loaded");
        return fail(noDecoderMessage(branch->tag));
    }
    // A large file's decode writes more pages of the result area than
    // mapping all of them in one call costs (about 40 page faults' worth);
    // the area stays mapped for the files after it.
    if (bytesRead >= kMapWholeAreaFrom && !state.decodeBufferMapped) {
        mapPagesForWriting(state.DecodeBuffer, sizeof state.DecodeBuffer);
        mapPagesForWriting(state.output, sizeof state.output);
        state.decodeBufferMapped = true;
    }
    const std::int32_t code =
        decode(state.DecodeBuffer, state.ReadBuffer, static_cast<std::int32_t>(bytesRead));

    const SensorReport& report = *branch->report;
    const ReportVariant* variant = report.variantFor(code);
    // A read error reaches the decoder, which answers it as bad data; the
    // system's reason goes with the answer.
    const std::string readDetail = bytesRead < 0 ? readError.reason() : std::string();
    if (!variant) return fail(std::string(report.failureMessage(code)), readDetail);
    if (!variant->classic && !state.request.allVariants) {
        outcome.unknownSensor = UnknownSensor::VariantRefused;
        return fail(std::string(kUnknownSensorMessage),
                    std::string(report.sensor) + ", " + std::string(variant->label) +
                        ", is a variant the classic report refuses");
    }

    const std::string library = libraryVersionText(state.library).value_or("");
    const FloatIdentity identity = identityFor(fileNameOnly(name), state.request.identity);
    DecodedFile decoded{state.DecodeBuffer,
                        *variant,
                        report.sensor,
                        fileNameOnly(name),
                        bytesRead > 0 ? state.ReadBuffer[0] : std::uint8_t{0},
                        library,
                        state.request.programVersion,
                        state.request.position,
                        &state.request.netcdf,
                        state.request.derive};
    decoded.identity = &identity;
    // The tidy and NetCDF reports (and a float assembled from the files) carry
    // quality flags: quality control runs once for all of them.
    FileQuality quality;
    const bool qualityControlRuns =
        request.assembly || (state.request.formats & (TidyOutput | NetcdfOutput)) != 0;
    if (qualityControlRuns) {
        quality = assessFile(decoded);
        quality.cutRecordPhase = phaseOfCutRecord(state, decode, bytesRead, code, *variant);
        decoded.quality = &quality;
    }
    if (request.assembly)
        request.assembly->add(request.job, name, decoded);
    else if (!writeReports(state, request, name, decoded, outcome))
        return finish();
    const SectionCounts counts = reportedCounts(decoded.area, *variant->format);

    std::string summary;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (counts[static_cast<std::size_t>(phase)] == 0) continue;
        summary += kSummaryLabel[phase];
        summary += std::to_string(counts[static_cast<std::size_t>(phase)]);
        summary += "\r\n";
    }

    outcome.kind = MessageKind::Information;
    outcome.reportWritten = true;
    outcome.message = summary.empty()
                          ? "The file is empty !"
                          : "Decoding result\r\n" + summary.substr(0, summary.size() - 2);
    // Quality flags never change the outcome; the message says what they saw.
    if (qualityControlRuns) {
        if (const std::string line = qualityMessage(quality); !line.empty())
            outcome.message += "\r\n" + line;
        if (const std::string cut = cutRecordText(quality); !cut.empty())
            outcome.message += "\r\nQC: " + cut;
    }
    return finish();
}

DecodeOutcome DecodeDataFile(ProgramState& state, const char* fileName, std::uint8_t interactive) {
    DecodeRequest request;
    request.fileName = fileName;
    request.interactive = interactive;
    return DecodeDataFile(state, request);
}

DecodeOutcome DecodeDataFile(const char* fileName, std::uint8_t interactive) {
    return DecodeDataFile(programState(), fileName, interactive);
}

ProgramState& programState() {
    static ProgramState state;
    return state;
}

} // namespace xelo
