/*
 * Writes the reports that combine several decoded files: one dataset per float and sensor, one
 * NetCDF file per cycle, or archive core and b-files per cycle. writeCombinedReports groups the
 * assembly's files by float or by cycle into Pending entries and prepares one temporary file per
 * requested format; the archive mode runs writeArchiveReports instead. Each group's files enter
 * one ReportBatch all or nothing through addAllOrNone, and a single commitWaiting at the end
 * writes the batch and gives each report that failed its reason. A set of case-folded names
 * catches two reports of the call aiming at one path, and files refused by grouping come back in
 * `refused` with their job.
 */
#include "core/combined_reports.h"

#include "core/decode_driver.h"
#include "core/file_sink.h"
#include "core/paths.h"
#include "core/platform_files.h"
#include "core/report_batch.h"
#include "writers/archive_report.h"
#include "writers/netcdf_report.h"
#include "writers/quoted_name.h"
#include "writers/tidy_report.h"
#include "xelo_version.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace xelo {
namespace {

// The ending comes back with a leading dot, so an ending "x" gives ".x"; a format absent from
// kOutputFormats gives an empty ending.
std::string endingOf(OutputFormat format) {
    for (const OutputFormatName& known : kOutputFormats)
        if (known.format == format) return "." + std::string(known.ending);
    return {};
}

// Report names compared as the file system compares them.
std::string comparable(std::string name) {
    // Only ASCII capitals are folded, so on a case-ignoring file system "F1_A.csv" and "f1_a.csv"
    // count as one target.
    if (kFileNamesIgnoreCase)
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// One dataset to write: its base name, folder and what it renders.
struct Pending {
    std::string base;   // "F1234_sbe41"
    std::string folder; // with its separator, or empty
    std::vector<std::size_t> files;
    // Set for --combine cycle: the NetCDF file then holds each file's own dataset rather than one
    // dataset streamed across the files.
    bool cycle = false; // one group per file (per cycle) rather than one dataset
    FloatIdentity identity;
};

// Writes the report of `format` of `p` to a temporary file; null with the
// reason in `error`.
std::unique_ptr<OutputFile> prepare(ProgramState& state, const FloatAssembly& assembly,
                                    const Pending& p, OutputFormat format,
                                    const std::string& target, std::string& error) {
    FileError fileError;
    // The report is written to the replacement's temporary path; the file object reaches the
    // batch, and so the target, only when preparation succeeds.
    auto file = state.fileSystem->createReplacement(target, fileError);
    if (!file) {
        error = fileError.reason();
        return nullptr;
    }
    const std::string sources = describeFiles(assembly, p.files);
    try {
        // Each file of the cycle is assembled whole on its own, with the call's position, NetCDF
        // options and derive setting.
        if (format == NetcdfOutput && p.cycle) {
            std::vector<AssembledDataset> sensors;
            for (const std::size_t f : p.files)
                sensors.push_back(assembly.dataset(
                    {f}, assembly.files()[f].sourceName, assembly.files()[f].identity,
                    state.request.programVersion, state.request.position, &state.request.netcdf,
                    state.request.derive));
            return writeCycleNetcdfReport(sensors, p.identity, file->temporaryPath(), error)
                       ? std::move(file)
                       : nullptr;
        }
        // A float's dataset is read back file by file as it is written: the
        // memory of the run does not grow with the cycles it combines.
        const AssembledDataset head =
            assembly.head(p.files, sources, p.identity, state.request.programVersion,
                          state.request.position, &state.request.netcdf, state.request.derive);
        // The pieces read each file's samples as the writer asks for them, after the head has been
        // built from all of the group's files.
        AssemblyPieces pieces(assembly, head, p.files);
        if (format == NetcdfOutput)
            return writeCombinedNetcdfReport(head, pieces, file->temporaryPath(), error)
                       ? std::move(file)
                       : nullptr;
        FileSink sink(*file, fileError);
        BlockWriter out(sink, state.output, sizeof state.output);
        writeCombinedTidyReport(head, pieces, state.line, out);
        // FileSink records a write failure in fileError, whose reason becomes the report's error.
        if (!out.finish()) {
            error = fileError.reason();
            return nullptr;
        }
        return file;
    } catch (const std::runtime_error& e) {
        error = e.what();
        return nullptr;
    }
}

// The samples and fields of a cycle that the archive files leave out, as
// the run's closing lines say.
void noteLeftOut(const AssembledFile& file, const AssembledDataset* data,
                 std::set<std::string>& notes) {
    // Sensors other than sbe41 get at most one note for the whole sensor, and no note per field.
    if (file.sensor != "sbe41") {
        // The particle camera's counts and the trigger pressures have no
        // parameter in table R03; the other sensors' fields are judged one
        // by one as their profiles are made.
        if (file.sensor.starts_with("uvp6"))
            notes.insert(file.sensor + ": the particle camera's fields have no parameter in "
                                       "table R03");
        else if (file.sensor == "ext_trig")
            notes.insert(file.sensor + ": trigger pressures are no profile of a parameter");
        return;
    }
    for (const CatalogueField& field : file.variant->fields) {
        // Pressure, temperature and salinity go into the core file; every other field of the SBE41
        // variant gets a note.
        if (field.name == "pressure" || field.name == "temperature" || field.name == "salinity")
            continue;
        notes.insert("sbe41." + std::string(field.name) +
                     ": the core file holds no statistics of a level's samples");
    }
    static constexpr std::string_view kPhases[] = {"descent",    "park",   "deep profile",
                                                   "short park", "ascent", "surface"};
    if (!data) return;
    for (const AssembledSample& sample : data->samples) {
        const std::uint8_t phase = sample.phase;
        // Ascent and Descent samples go into the archive files; a phase of 6 or more has no name
        // in kPhases and is skipped, which keeps kPhases[phase] in range.
        if (phase == Ascent || phase == Descent || phase >= 6) continue;
        notes.insert("sbe41 " + std::string(kPhases[phase]) +
                     " samples: they belong in a trajectory file, which is not written");
    }
}

// Adds one group's reports (a cycle's archive files, a dataset's formats)
// to the batch, all or nothing. `failure` is empty, or why the report at
// `failedAt` could not be prepared. On success their indices in `reports`
// wait for the commit; otherwise the one that failed names its reason and
// every other names itself and the one that failed.
void addAllOrNone(ReportBatch& batch, std::vector<std::unique_ptr<OutputFile>> files,
                  const std::vector<std::size_t>& indices, std::string failure,
                  std::size_t failedAt, std::string_view group, std::vector<std::size_t>& waiting,
                  std::vector<CombinedReport>& reports) {
    // Only a group whose preparation succeeded is handed to the batch; addAll may still refuse one
    // file, giving its index and reason, and then the group falls through to be marked failed.
    if (failure.empty()) {
        FileError error;
        std::size_t failed = 0;
        if (batch.addAll(std::move(files), failed, error)) {
            waiting.insert(waiting.end(), indices.begin(), indices.end());
            return;
        }
        failure = error.reason();
        failedAt = failed;
    }
    for (std::size_t k = 0; k < indices.size(); ++k) {
        CombinedReport& report = reports[indices[k]];
        report.error = k == failedAt
                           ? "Cannot write file " + quotedName(report.path) + ": " + failure
                           : "Not written: " + quotedName(report.path) + ": " +
                                 quotedName(reports[indices[failedAt]].path) + " of the same " +
                                 std::string(group) + " could not be written";
    }
}

// Writes the batch; a report whose file could not be written gets the reason.
void commitWaiting(ReportBatch& batch, const std::vector<std::size_t>& waiting,
                   std::vector<CombinedReport>& reports) {
    const std::vector<FileError> written = batch.commit();
    // `written` follows the order the files entered the batch, which `waiting` records; the loop
    // stops at the shorter of the two.
    for (std::size_t k = 0; k < waiting.size() && k < written.size(); ++k)
        if (written[k].code != 0) {
            CombinedReport& report = reports[waiting[k]];
            report.error =
                "Cannot write file " + quotedName(report.path) + ": " + written[k].reason();
        }
}

// The archive files of each cycle: the core file of its CTD ascent and
// descent, all of a cycle's files written or none.
CombinedOutcome
writeArchiveReports(ProgramState& state, const FloatAssembly& assembly,
                    const std::function<std::string(const std::vector<std::size_t>&)>& folderFor) {
    CombinedOutcome outcome;
    std::vector<Refusal> refused;
    const auto& files = assembly.files();
    const archive::FloatMetadata& metadata = *state.request.floatMetadata;
    // Used as the creation time of a cycle's files when its CTD file carries no decode time.
    const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
    ReportBatch batch(*state.fileSystem);
    std::set<std::string> targets;
    std::vector<std::size_t> waiting;
    std::set<std::string> notes;
    std::string floatId;
    const std::vector<CycleGroup> groups = assembly.byCycle(refused);
    for (const Refusal& r : refused)
        outcome.refused.emplace_back(files[r.file].job, r.reason);
    for (const CycleGroup& group : groups) {
        auto refuseAll = [&](const std::string& reason) {
            for (const std::size_t f : group.files)
                outcome.refused.emplace_back(files[f].job, reason);
        };
        // The metadata describes one float: every file of the call is its.
        if (floatId.empty()) floatId = group.floatId;
        if (group.floatId != floatId) {
            refuseAll("Not written: float " + group.floatId + " is not float " + floatId +
                      ", which the float's metadata (WMO " + metadata.platformNumber +
                      ") describes");
            continue;
        }
        std::optional<std::size_t> ctd;
        for (const std::size_t f : group.files) {
            // When a cycle holds several sbe41 files the last one is taken as the CTD; the other
            // sensors' sensor-wide notes are collected here.
            if (files[f].sensor == "sbe41")
                ctd = f;
            else
                noteLeftOut(files[f], nullptr, notes);
        }
        if (!ctd) {
            refuseAll("Not written: cycle " + std::to_string(group.cycle) +
                      " has no CTD file, whose PRES, TEMP and PSAL the core archive file needs");
            continue;
        }
        std::optional<archive::CyclePosition> position;
        if (state.request.positions) {
            const auto it = state.request.positions->find(group.cycle);
            // A position is given only when a positions table was supplied and holds this cycle;
            // otherwise the files carry none.
            if (it != state.request.positions->end()) position = it->second;
        }
        const AssembledFile& ctdFile = files[*ctd];
        // The CTD dataset is assembled without position, NetCDF options or derived columns.
        const AssembledDataset data =
            assembly.dataset({*ctd}, ctdFile.sourceName, ctdFile.identity,
                             state.request.programVersion, std::nullopt, nullptr, false);
        noteLeftOut(ctdFile, &data, notes);
        const std::string folder = folderFor(group.files);
        std::vector<std::unique_ptr<OutputFile>> reports;
        std::vector<std::size_t> indices;
        std::string failure;
        std::size_t failedAt = 0;
        // The other sensors' datasets, read once for both directions.
        std::vector<AssembledDataset> others;
        // The particle camera and trigger files are left out, matching the notes noteLeftOut
        // writes for them.
        for (const std::size_t f : group.files)
            if (f != *ctd && !files[f].sensor.starts_with("uvp6") && files[f].sensor != "ext_trig")
                others.push_back(assembly.dataset({f}, files[f].sourceName, files[f].identity,
                                                  state.request.programVersion, std::nullopt,
                                                  nullptr, false));
        for (const archive::Direction direction :
             {archive::Direction::Ascent, archive::Direction::Descent}) {
            const std::string_view phaseWord =
                direction == archive::Direction::Ascent ? "ascent" : "descent";
            // Profile 1 is the CTD's; each other sensor's profile of that
            // phase follows with its own pressure levels, in the core file
            // and in the b-file alike.
            std::vector<archive::Profile> profiles;
            std::string error;
            std::optional<archive::Profile> profile;
            bool failed = !archive::ctdProfile(data, direction, metadata, profile, error);
            // A CTD that has no profile in this direction, without failing, skips the direction
            // entirely: no report paths are listed for it.
            if (!failed && !profile) continue;
            if (profile) profiles.push_back(std::move(*profile));
            for (const AssembledDataset& other : others) {
                // After the first failure the remaining sensors are not profiled, so `error` keeps
                // the first reason.
                if (failed) break;
                failed = !archive::sensorProfile(other, direction, metadata, false, profile, notes,
                                                 error);
                if (profile) profiles.push_back(std::move(*profile));
            }
            for (const archive::Profile& p : profiles)
                if (p.replacedByFill > 0)
                    notes.insert("cycle " + std::to_string(group.cycle) + " " +
                                 std::string(phaseWord) + ", " + p.sensor + ": " +
                                 std::to_string(p.replacedByFill) +
                                 (p.replacedByFill == 1
                                      ? " value beyond the format's valid range, written as the "
                                        "fill value"
                                      : " values beyond the format's valid range, written as "
                                        "fill values"));
            // A b-file is written only when another sensor added a profile: CTD plus one other
            // sensor gives core and b-file, CTD alone gives the core file only.
            const bool withB = profiles.size() > 1;
            for (const bool bFile : {false, true}) {
                if (bFile && !withB) continue;
                CombinedReport report;
                report.path = folder + archive::archiveFileName(metadata.platformNumber,
                                                                group.cycle, direction, bFile);
                for (const std::size_t f : group.files)
                    report.jobs.push_back(files[f].job);
                // The report is listed even when nothing will be written, so every path of a
                // failed cycle shows up in the outcome with an error.
                indices.push_back(outcome.reports.size());
                outcome.reports.push_back(std::move(report));
                // `failure` is shared by both directions, so after the first failure every later
                // report of the cycle is only listed.
                if (!failure.empty()) continue;
                const std::string& target = outcome.reports.back().path;
                if (failed) {
                    failure = error;
                } else if (!targets.insert(comparable(target)).second) {
                    failure = "another cycle of this call has the same file name";
                } else {
                    FileError fileError;
                    auto file = state.fileSystem->createReplacement(target, fileError);
                    if (!file) {
                        failure = fileError.reason();
                    } else {
                        archive::ArchiveFile content;
                        content.bFile = bFile;
                        content.direction = direction;
                        content.cycle = group.cycle;
                        content.metadata = &metadata;
                        content.position = position;
                        // A decode time of zero counts as absent and falls back to the run's start
                        // time.
                        content.createdAt = ctdFile.decodedAt ? ctdFile.decodedAt : now;
                        content.softwareRelease = std::to_string(XELO_VERSION_MAJOR) + "." +
                                                  std::to_string(XELO_VERSION_MINOR);
                        content.programVersion = state.request.programVersion;
                        content.profiles = profiles;
                        if (archive::writeArchiveFile(content, file->temporaryPath(), failure))
                            reports.push_back(std::move(file));
                    }
                }
                // Reached only by the report that first failed, since later ones skip this line,
                // so failedAt points at it within `indices`.
                if (!failure.empty()) failedAt = indices.size() - 1;
            }
        }
        // Empty only when neither direction gave a CTD profile and nothing failed.
        if (indices.empty()) {
            refuseAll("Not written: the CTD file of cycle " + std::to_string(group.cycle) +
                      " holds no ascent or descent samples");
            continue;
        }
        // The cycle's core and b-files for both directions join the batch together or not at all.
        addAllOrNone(batch, std::move(reports), indices, std::move(failure), failedAt, "cycle",
                     waiting, outcome.reports);
    }
    // One commit for the whole call, after every group has been prepared, so no report is written
    // before all groups are judged.
    commitWaiting(batch, waiting, outcome.reports);
    // The set keeps the notes sorted and without repeats.
    outcome.leftOut.assign(notes.begin(), notes.end());
    return outcome;
}

} // namespace

bool parseCombineMode(std::string_view text, CombineMode& mode, std::string& error) {
    if (text == "float") {
        mode = CombineMode::Float;
        return true;
    }
    if (text == "cycle") {
        mode = CombineMode::Cycle;
        return true;
    }
    // The text that was given is quoted back in the message.
    error = "--combine takes 'float' (one dataset per float and sensor) or 'cycle' (one NetCDF "
            "file per cycle), not '" +
            std::string(text) + "'";
    return false;
}

// An empty string means the combination is accepted, as it always is without --combine.
std::string combineFormatProblem(CombineMode mode, std::uint8_t formats) {
    if (mode == CombineMode::None) return {};
    if ((formats & ClassicOutput) != 0)
        return "--combine writes tidy and NetCDF reports: the classic report has no place for "
               "the cycle of each sample (use --format tidy,netcdf)";
    // Cycle mode also rules out tidy; float mode allows tidy and NetCDF together.
    if (mode == CombineMode::Cycle && (formats & TidyOutput) != 0)
        return "--combine cycle writes NetCDF only: the sensors of a cycle have different "
               "columns and sample times, which one CSV table cannot hold (use --format netcdf, "
               "or --combine float for tidy tables)";
    return {};
}

std::string combineAttributeProblem(CombineMode mode, const NetcdfOptions& netcdf) {
    if (mode != CombineMode::Cycle) return {};
    // The cycle file writes these attributes itself, so setting them from a file or the command
    // line is refused.
    constexpr std::string_view kSet[] = {"cycle_number", "sensors"};
    for (const auto* given : {&netcdf.fromFile, &netcdf.fromCommandLine})
        for (const NcAttribute& attribute : *given)
            for (const std::string_view name : kSet)
                if (attribute.name == name)
                    return "the attribute \"" + attribute.name +
                           "\" is what a --combine cycle file says of its cycle; it cannot be set";
    return {};
}

std::string combinedBaseName(std::string_view floatId, std::string_view sensor) {
    return std::string(floatId) + "_" + std::string(sensor);
}

std::string cycleBaseName(std::string_view floatId, std::int32_t cycle) {
    char digits[16];
    // The number is padded to three digits: float "F1" and cycle 7 give "F1_007", cycle 1234 stays
    // "1234", and -5 gives "-05".
    std::snprintf(digits, sizeof digits, "%03ld", static_cast<long>(cycle));
    return std::string(floatId) + "_" + digits;
}

CombinedOutcome writeCombinedReports(ProgramState& state, const FloatAssembly& assembly,
                                     CombineMode mode) {
    CombinedOutcome outcome;
    std::vector<Refusal> refused;
    std::vector<Pending> pending;
    const auto& files = assembly.files();
    auto folderFor = [&](const std::vector<std::size_t>& members) {
        // With an output folder every report goes there, a '/' being added unless the folder
        // already ends in a separator.
        if (!state.outputFolder.empty()) {
            std::string folder = state.outputFolder;
            if (folder.back() != '/' && folder.back() != '\\') folder += '/';
            return folder;
        }
        // Beside the group's first file, in the order the files were given.
        const auto first =
            *std::min_element(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
                return files[a].job < files[b].job;
            });
        return std::string(folderOf(files[first].path));
    };
    // Archive mode has its own grouping, naming and batching and returns its outcome directly.
    if (mode == CombineMode::Archive) return writeArchiveReports(state, assembly, folderFor);
    if (mode == CombineMode::Float) {
        for (FloatGroup& group : assembly.byFloat(refused))
            pending.push_back({combinedBaseName(group.floatId, group.sensor),
                               folderFor(group.files), group.files, false,
                               FloatIdentity{group.floatId, std::nullopt}});
    } else {
        for (CycleGroup& group : assembly.byCycle(refused))
            pending.push_back({cycleBaseName(group.floatId, group.cycle), folderFor(group.files),
                               group.files, true, FloatIdentity{group.floatId, group.cycle}});
    }
    for (const Refusal& r : refused)
        outcome.refused.emplace_back(files[r.file].job, r.reason);

    ReportBatch batch(*state.fileSystem);
    std::set<std::string> targets;    // every report of the call, to refuse a clash
    std::vector<std::size_t> waiting; // per report in the batch, its index in outcome.reports
    for (const Pending& p : pending) {
        std::vector<std::unique_ptr<OutputFile>> reports;
        std::vector<std::size_t> indices;
        std::string failure;
        std::size_t failedAt = 0;
        // Formats are taken in kOutputFormats order, so `indices` and the prepared files follow
        // that order.
        for (const OutputFormatName& format : kOutputFormats) {
            if ((state.request.formats & format.format) == 0) continue;
            CombinedReport report;
            report.path = p.folder + p.base + endingOf(format.format);
            for (const std::size_t f : p.files)
                report.jobs.push_back(files[f].job);
            indices.push_back(outcome.reports.size());
            outcome.reports.push_back(std::move(report));
            const std::string& target = outcome.reports.back().path;
            // After a failure the remaining formats are only listed, each to be marked by
            // addAllOrNone.
            if (!failure.empty()) continue;
            if (!targets.insert(comparable(target)).second) {
                failure = "another dataset of this call has the same report name";
            } else if (auto file = prepare(state, assembly, p, format.format, target, failure)) {
                reports.push_back(std::move(file));
                continue;
            }
            // Reached for a clash or a failed prepare; it marks the format that failed first.
            failedAt = indices.size() - 1;
        }
        addAllOrNone(batch, std::move(reports), indices, std::move(failure), failedAt, "dataset",
                     waiting, outcome.reports);
    }
    // Commits the prepared datasets together and gives each report whose file could not be written
    // its reason.
    commitWaiting(batch, waiting, outcome.reports);
    return outcome;
}

} // namespace xelo
