#include "diagnosis/diagnose_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cards/card_files.h"
#include "cards/card_sheet.h"
#include "cards/diagnosis_sheet.h"
#include "columns/well_columns.h"
#include "csv/csv_writer.h"
#include "csv/input_file.h"
#include "rows/batch_output.h"
#include "rows/row_pipeline.h"
#include "rows/run_report.h"
#include "rows/survey_file.h"
#include "text/visible_text.h"
#include "wave/rod_string.h"
#include "wave/wave_solver.h"

namespace rodpump {

namespace {

// The columns of a file of wells to diagnose, from the table: the
// well-case columns, the wave model's damping, the pumping unit and its
// crank hole as batch mode reads them, and the name of the well's card file.
constexpr auto diagnoseColumns = inputColumnsOf<diagnoseMode>();
constexpr std::size_t dampingColumn = batchInputCount;
constexpr std::size_t pumpingUnitColumn = batchInputCount + 1;
constexpr std::size_t crankHoleColumn = batchInputCount + 2;
constexpr std::size_t crankRotationColumn = batchInputCount + 3;
constexpr std::size_t tubingPressureColumn = batchInputCount + 4;
constexpr std::size_t casingPressureColumn = batchInputCount + 5;
constexpr std::size_t rodStringColumn = batchInputCount + 6;
constexpr std::size_t surveyFileColumn = batchInputCount + 7;
constexpr std::size_t rodFrictionColumn = batchInputCount + 8;
constexpr std::size_t cardFileColumn = batchInputCount + 9;
static_assert(diagnoseColumns.size() == batchInputCount + 10);
static_assert(diagnoseColumns[dampingColumn].name == "damping" &&
              diagnoseColumns[pumpingUnitColumn].name == "pumping_unit" &&
              diagnoseColumns[crankHoleColumn].name == "crank_hole" &&
              diagnoseColumns[crankRotationColumn].name == "crank_rotation" &&
              diagnoseColumns[tubingPressureColumn].name == "tubing_pressure" &&
              diagnoseColumns[casingPressureColumn].name == "casing_pressure" &&
              diagnoseColumns[rodStringColumn].name == "rod_string" &&
              diagnoseColumns[surveyFileColumn].name == "survey_file" &&
              diagnoseColumns[rodFrictionColumn].name == "rod_friction" &&
              diagnoseColumns[cardFileColumn].name == "card_file");

// The diagnosis's figures, in the order written.
struct DiagnosisColumn {
  const char* name;
  double Diagnosis::*figure;
};
constexpr DiagnosisColumn diagnosisColumns[] = {
    {"diag_fluidLoad", &Diagnosis::fluidLoad},
    {"diag_grossPlungerStroke", &Diagnosis::grossPlungerStroke},
    {"diag_netPlungerStroke", &Diagnosis::netPlungerStroke},
    {"diag_fillage", &Diagnosis::fillage},
    {"diag_pumpDisplacement", &Diagnosis::pumpDisplacement},
    {"diag_peakLoad", &Diagnosis::peakLoad},
    {"diag_minimumLoad", &Diagnosis::minimumLoad},
    {"diag_polishedRodHorsepower", &Diagnosis::polishedRodHorsepower},
    {"diag_pumpHorsepower", &Diagnosis::pumpHorsepower},
};
static_assert(outputColumnsFrom("diag_fluidLoad", diagnosisColumns));
// Those written after the condition.
constexpr DiagnosisColumn figuresAfterCondition[] = {
    {"diag_liquidFillage", &Diagnosis::liquidFillage},
    {"diag_valveOpenStroke", &Diagnosis::valveOpenStroke},
    {"diag_pumpIntakePressure", &Diagnosis::pumpIntakePressure},
    {"diag_fluidOverPump", &Diagnosis::fluidOverPump},
    {"diag_damping", &Diagnosis::damping},
};
static_assert(outputColumnsFrom("diag_liquidFillage", figuresAfterCondition));
constexpr std::array<DiagnosisColumn,
                     std::size(diagnosisColumns) + std::size(figuresAfterCondition)>
    allFigures = [] {
      std::array<DiagnosisColumn, std::size(diagnosisColumns) + std::size(figuresAfterCondition)>
          a{};
      std::size_t i = 0;
      for (const DiagnosisColumn& c : diagnosisColumns) a[i++] = c;
      for (const DiagnosisColumn& c : figuresAfterCondition) a[i++] = c;
      return a;
    }();

// A card file read past its byte limit.
struct CardFileTooLarge {};

// Bytes straight from a card file's descriptor, up to the limit.
class CardFileSource final : public ByteSource {
 public:
  CardFileSource(int fd, std::uint64_t limit) : fd_(fd), left_(limit) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    // One byte beyond the limit is asked for, to tell a file of the limit
    // exactly from a longer one.
    const std::size_t asked =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left_ + 1));
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, asked);
      if (got >= 0) {
        if (static_cast<std::uint64_t>(got) > left_) throw CardFileTooLarge{};
        left_ -= static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) throw InputReadError(std::strerror(errno));
    }
  }

 private:
  int fd_;
  std::uint64_t left_;
};

// "larger than 64 MiB (67108864 bytes), the most ...": the limit in words.
std::string tooLargeReason(std::uint64_t limit) {
  std::string text("larger than ");
  if (limit >= (std::uint64_t{1} << 20) && limit % (std::uint64_t{1} << 20) == 0)
    text.append(std::to_string(limit >> 20)).append(" MiB (");
  text.append(std::to_string(limit)).append(" bytes");
  if (limit >= (std::uint64_t{1} << 20) && limit % (std::uint64_t{1} << 20) == 0) text += ')';
  return text.append(", the most a card file may hold");
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The lead of every message about a card file: `card file "NAME": `.
std::string cardFileLead(std::string_view name) {
  std::string text("card file \"");
  appendVisible(text, name);
  return text.append("\": ");
}

// A reading of a card file: a decimal number, blanks around it allowed, finite.
bool readReading(std::string_view field, double& value) {
  field = trimBlanks(field);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  const auto [end, problem] = std::from_chars(field.data(), field.data() + field.size(), value);
  return !field.empty() && problem == std::errc() && end == field.data() + field.size() &&
         std::isfinite(value);
}

// The card file's columns, by position in its records.
enum class CardColumn { position, load, crankAngle, time };
struct CardColumnName {
  std::string_view name;
  CardColumn column;
};
constexpr CardColumnName cardColumnNames[] = {
    {"position", CardColumn::position},
    {"polished_rod_position", CardColumn::position},
    {"load", CardColumn::load},
    {"polished_rod_load", CardColumn::load},
    {"crank_angle", CardColumn::crankAngle},
    {"time", CardColumn::time},
};
constexpr std::size_t noColumn = static_cast<std::size_t>(-1);

// The units a column's heading may name in parentheses or brackets, and the factor that takes a
// reading in that unit to the diagnosis's own (in, lb, deg, s).  A heading without a unit is in
// the diagnosis's units.
struct CardUnit {
  CardColumn column;
  std::string_view name;
  double factor;
};
constexpr CardUnit cardUnits[] = {
    {CardColumn::position, "in", 1},
    {CardColumn::position, "inch", 1},
    {CardColumn::position, "inches", 1},
    {CardColumn::position, "ft", 12},
    {CardColumn::position, "m", 1 / 0.0254},
    {CardColumn::position, "cm", 1 / 2.54},
    {CardColumn::position, "mm", 1 / 25.4},
    {CardColumn::load, "lb", 1},
    {CardColumn::load, "lbs", 1},
    {CardColumn::load, "lbf", 1},
    {CardColumn::load, "klb", 1000},
    {CardColumn::load, "klbs", 1000},
    // 1 lbf = 4.4482216152605 N, exactly by the definition of the pound-force.
    {CardColumn::load, "n", 1 / 4.4482216152605},
    {CardColumn::load, "kn", 1000 / 4.4482216152605},
    {CardColumn::crankAngle, "deg", 1},
    {CardColumn::crankAngle, "degrees", 1},
    {CardColumn::time, "s", 1},
    {CardColumn::time, "sec", 1},
    {CardColumn::time, "ms", 1e-3},
};

// A heading split into its name, lower case with blanks and hyphens as underscores
// ("Polished rod load" is polished_rod_load), and the unit in parentheses or brackets after it,
// lower case; `bracketed` says whether there was one.
struct Heading {
  std::string name;
  std::string unit;
  bool bracketed = false;
};
Heading headingOf(std::string_view field) {
  field = trimBlanks(field);
  Heading h;
  std::string_view name = field;
  const std::size_t open = field.find_first_of("([");
  if (open != std::string_view::npos) {
    const char close = field[open] == '(' ? ')' : ']';
    const std::string_view rest = trimBlanks(field.substr(open + 1));
    if (!rest.empty() && rest.back() == close) {
      h.bracketed = true;
      name = trimBlanks(field.substr(0, open));
      for (const char c : trimBlanks(rest.substr(0, rest.size() - 1)))
        h.unit.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
  }
  for (const char c : name)
    h.name.push_back(c == ' ' || c == '-' || c == '\t' ? '_'
                     : c >= 'A' && c <= 'Z'            ? static_cast<char>(c - 'A' + 'a')
                                                       : c);
  return h;
}

// The fields of a record whose separator is `separator`: the reader splits at commas, so the
// fields are joined back with them and split at the separator.  A comma file's fields as read.
class CardFields {
 public:
  void split(const CsvRecord& record, char separator) {
    fields_.clear();
    if (separator == ',') {
      for (std::size_t i = 0; i < record.size(); ++i) fields_.push_back(record[i]);
      return;
    }
    joined_.clear();
    for (std::size_t i = 0; i < record.size(); ++i) {
      if (i > 0) joined_.push_back(',');
      joined_.append(record[i]);
    }
    std::string_view rest(joined_);
    for (;;) {
      const std::size_t at = rest.find(separator);
      fields_.push_back(rest.substr(0, at));
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + 1);
    }
  }
  std::size_t size() const { return fields_.size(); }
  std::string_view operator[](std::size_t i) const { return fields_[i]; }

 private:
  std::string joined_;
  std::vector<std::string_view> fields_;
};

// The separator a card file's header uses: a comma, else a semicolon, else a tab.
char separatorOf(const CsvRecord& header) {
  if (header.size() > 1) return ',';
  const std::string_view only = header.size() == 1 ? header[0] : std::string_view();
  if (only.find(';') != std::string_view::npos) return ';';
  if (only.find('\t') != std::string_view::npos) return '\t';
  return ',';
}

// The readings in the reverse of their order, as a dynamometer that recorded the card the other
// way round would have taken them forwards: angles and times mirrored so that they still rise.
void turnRound(MeasuredCard& card, std::vector<double>& clock) {
  std::reverse(card.position.begin(), card.position.end());
  std::reverse(card.load.begin(), card.load.end());
  if (clock.empty()) return;
  const double ends = clock.front() + clock.back();
  std::reverse(clock.begin(), clock.end());
  for (double& c : clock) c = ends - c;
}

// Whether a time card's own speed is more than 3 % off the row's.
bool cardSpeedDiffers(double card, double row) {
  return card > 0 && row > 0 && std::fabs(card - row) > 0.03 * row;
}

bool readCardRecords(CsvReader& reader, std::string_view name, float strokesPerMinute,
                     const UnitKinematics* unit, CardFileReading& reading, std::string& error) {
  const std::string lead = cardFileLead(name);
  CsvRecord record;
  if (!reader.next(record, CsvReader::LongRecord::stopAtLimit)) {
    error = lead + "the file is empty";
    return false;
  }
  const auto atLine = [&](std::uint64_t line) {
    error = lead;
    appendLineReference(error, line);
    return false;
  };
  if (record.defect() != CsvDefect::none) {
    atLine(record.line());
    error.append("the header line is malformed: ").append(describeDefect(record.defect()));
    return false;
  }
  const char separator = separatorOf(record);
  CardFields fields;
  fields.split(record, separator);
  std::array<std::size_t, 4> at;
  at.fill(noColumn);
  std::array<double, 4> factor;
  factor.fill(1);
  const std::size_t fieldCount = fields.size();
  for (std::size_t i = 0; i < fieldCount; ++i) {
    const Heading heading = headingOf(fields[i]);
    for (const CardColumnName& known : cardColumnNames) {
      if (heading.name != known.name) continue;
      const std::size_t c = static_cast<std::size_t>(known.column);
      std::size_t& slot = at[c];
      if (slot != noColumn) {
        atLine(record.line());
        error.append("two columns give the ").append(known.name);
        return false;
      }
      slot = i;
      if (!heading.bracketed) continue;
      const CardUnit* found = nullptr;
      for (const CardUnit& u : cardUnits)
        if (u.column == known.column && u.name == heading.unit) found = &u;
      if (found == nullptr) {
        atLine(record.line());
        error.append("column ").append(std::to_string(i + 1)).append(": no unit \"");
        appendVisible(error, heading.unit);
        error.append("\" for ").append(known.name).append(" (");
        bool firstUnit = true;
        for (const CardUnit& u : cardUnits) {
          if (u.column != known.column) continue;
          if (!firstUnit) error.append(", ");
          error.append(u.name == "n" ? "N" : u.name == "kn" ? "kN" : u.name);
          firstUnit = false;
        }
        error.append(")");
        return false;
      }
      factor[c] = found->factor;
    }
  }
  const std::size_t position = at[static_cast<std::size_t>(CardColumn::position)];
  const std::size_t load = at[static_cast<std::size_t>(CardColumn::load)];
  const std::size_t angle = at[static_cast<std::size_t>(CardColumn::crankAngle)];
  // Angles, when the file gives both, are what the dynamometer itself recorded against.
  const std::size_t time =
      angle == noColumn ? at[static_cast<std::size_t>(CardColumn::time)] : noColumn;
  if (position == noColumn || load == noColumn) {
    atLine(record.line());
    error.append(
        "the header needs a position and a load column (position and load, or "
        "polished_rod_position and polished_rod_load, a unit in parentheses allowed)");
    return false;
  }
  const std::size_t clock = angle != noColumn ? angle : time;
  const double clockFactor = factor[static_cast<std::size_t>(
      angle != noColumn ? CardColumn::crankAngle : CardColumn::time)];
  std::vector<double> clockReadings;
  MeasuredCard& card = reading.card;
  while (reader.next(record)) {
    if (record.defect() != CsvDefect::none) {
      atLine(record.line());
      error.append(describeDefect(record.defect()));
      return false;
    }
    fields.split(record, separator);
    if (fields.size() != fieldCount) {
      atLine(record.line());
      error.append("the row has ")
          .append(std::to_string(fields.size()))
          .append(fields.size() == 1 ? " field, the header " : " fields, the header ")
          .append(std::to_string(fieldCount));
      return false;
    }
    if (card.position.size() == maximumCardReadings) {
      atLine(record.line());
      error.append("more than ")
          .append(std::to_string(maximumCardReadings))
          .append(" readings, the most a card file may hold");
      return false;
    }
    const struct {
      std::size_t column;
      double factor;
      std::vector<double>* values;
    } wanted[] = {
        {position, factor[static_cast<std::size_t>(CardColumn::position)], &card.position},
        {load, factor[static_cast<std::size_t>(CardColumn::load)], &card.load},
        {clock, clockFactor, &clockReadings}};
    for (const auto& [column, scale, values] : wanted) {
      if (column == noColumn) continue;
      double value = 0;
      if (!readReading(fields[column], value)) {
        atLine(record.line());
        error.append(column == position ? "position"
                     : column == load   ? "load"
                     : column == angle  ? "crank_angle"
                                        : "time");
        error.append(" is not a number: \"");
        appendVisible(error, trimBlanks(fields[column]));
        error.append("\"");
        return false;
      }
      value *= scale;
      if (values == &clockReadings && !values->empty() && !(value > values->back())) {
        atLine(record.line());
        error.append(column == angle ? "the crank angle" : "the time")
            .append(" does not exceed the one before it");
        return false;
      }
      values->push_back(value);
    }
    reading.lines.push_back(record.line());
  }
  // A dynamometer's card runs clockwise, the rod lifting the fluid on the upstroke: the load
  // over the position encloses positive work.  One that runs the other way was recorded or
  // exported backwards.
  if (surfaceWorkOf(card.position, card.load) < 0) {
    turnRound(card, clockReadings);
    reading.warnings.push_back("card_reversed");
  }
  if (angle != noColumn)
    card.crankAngle = std::move(clockReadings);
  else if (time != noColumn) {
    // The card's clock times its strokes better than the row's nominal speed: beyond 3 % off
    // it, the card's own speed turns its times into angles (and the row warns of it).
    reading.strokesPerMinute = strokesPerMinuteOfTimes(clockReadings, card.position);
    const double speed = cardSpeedDiffers(reading.strokesPerMinute, strokesPerMinute)
                             ? reading.strokesPerMinute
                             : strokesPerMinute;
    card.crankAngle = crankAnglesOfTimes(clockReadings, speed);
  } else if (unit != nullptr)
    card.crankAngle = crankAnglesOfUnit(*unit, card.position);
  else
    card.crankAngle = crankAnglesOfSimpleHarmonicMotion(card.position);
  return true;
}

}  // namespace

bool readCardFile(int folder, std::string_view name, float strokesPerMinute,
                  const UnitKinematics* unit, CardFileReading& reading, std::string& error,
                  std::uint64_t byteLimit) {
  reading = CardFileReading{};
  if (name.find('\0') != std::string_view::npos) {
    error = cardFileLead(name) + "the name holds a NUL byte";
    return false;
  }
  const std::string path(name);
  // Non-blocking, so that a FIFO under the name is refused below rather than waited on.
  const Descriptor file{
      ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) {
    error = cardFileLead(name) + "cannot open it: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = cardFileLead(name) + "not a regular file";
    return false;
  }
  reading.file = {static_cast<std::uint64_t>(status.st_dev),
                  static_cast<std::uint64_t>(status.st_ino)};
  if (static_cast<std::uint64_t>(status.st_size) > byteLimit) {
    error = cardFileLead(name) + tooLargeReason(byteLimit);
    return false;
  }
  try {
    CardFileSource source(file.fd, byteLimit);
    CsvReader reader(source);
    return readCardRecords(reader, name, strokesPerMinute, unit, reading, error);
  } catch (const InputReadError& e) {
    error = cardFileLead(name) + "cannot read it: " + e.what();
    return false;
  } catch (const CardFileTooLarge&) {
    // The file grew while it was read.
    reading.card = MeasuredCard{};
    reading.lines.clear();
    error = cardFileLead(name) + tooLargeReason(byteLimit);
    return false;
  }
}

namespace {

// One well of the input, from its reading to its output.
struct WellRow {
  CsvRecord record;
  std::uint64_t rowNumber = 0;
  std::string output;  // the row as written
  bool failed = false;
  std::vector<StagedCard> staged;
  std::uint64_t cardFailures = 0;
  std::string firstCardFailure;
};

constexpr std::string_view rowOutOfMemory =
    "out of memory while diagnosing this well; the other wells go on";

// The records of one calculating thread, reused from well to well.
class WellDiagnosis {
 public:
  WellDiagnosis(const BatchLayout& layout, int cardFolder, const CardFolder* cards,
                std::span<const double> figureScales, const UnitCatalog& catalog)
      : layout_(layout),
        figureScales_(figureScales),
        cardFolder_(cardFolder),
        cards_(cards),
        catalog_(catalog) {}

  void calculate(WellRow& row) {
    row.output.clear();
    row.staged.clear();
    row.cardFailures = 0;
    row.firstCardFailure.clear();
    try {
      row.failed = !diagnose(row);
    } catch (const std::bad_alloc&) {
      row.staged.clear();
      row.output.clear();
      writeRow(row, rowOutOfMemory, nullptr, nullptr);
      row.failed = true;
    }
  }

 private:
  // False with the row written as an error row.
  bool diagnose(WellRow& row) {
    if (!readRow(row.record)) {
      writeRow(row, error_, nullptr, nullptr);
      return false;
    }
    const std::string_view cardName = trimBlanks(layout_.field(row.record, cardFileColumn));
    if (cardName.empty()) {
      writeRow(row, "no card_file given", nullptr, nullptr);
      return false;
    }
    const UnitKinematics* kinematics = unit_ ? &unit_->kinematics : nullptr;
    if (!readCardFile(cardFolder_, cardName, wellCase_.strokesPerMinute, kinematics, reading_,
                      error_)) {
      writeRow(row, error_, nullptr, nullptr);
      return false;
    }
    if (cards_ != nullptr) {
      // No sheet goes over the card, and no sheet of this run is taken for one.
      if (cards_->wrote(reading_.file)) {
        writeRow(row,
                 cardFileLead(cardName) +
                     "a file this run wrote into the --cards folder, not a measured card",
                 nullptr, nullptr);
        return false;
      }
      std::string description("the card file \"");
      appendVisible(description, cardName);
      description.append("\" of line ")
          .append(std::to_string(row.record.line()))
          .append(", which this run reads");
      cards_->protect({reading_.file, std::move(description)});
    }
    WaveCase well = waveCaseOf(wellCase_, damping_);
    well.tubingPressure = tubingPressure_;
    well.casingPressure = casingPressure_;
    well.rodString = rodString_;
    well.rodFriction = rodFriction_;
    if (!surveyName_.empty()) {
      std::vector<SurveyStation> stations;
      if (!readSurveyFile(cardFolder_, surveyName_, stations, error_)) {
        writeRow(row, error_, nullptr, nullptr);
        return false;
      }
      well.hole.emplace(std::move(stations));
    }
    if (cardSpeedDiffers(reading_.strokesPerMinute, wellCase_.strokesPerMinute))
      well.strokesPerMinute = static_cast<float>(reading_.strokesPerMinute);
    const DiagnosisOutcome outcome = findDamping_ ? diagnosePumpFindingDamping(well, reading_.card)
                                                  : diagnosePump(well, reading_.card);
    if (!outcome.solved()) {
      describeFailure(cardName, outcome.error());
      writeRow(row, error_, nullptr, nullptr);
      return false;
    }
    Diagnosis d = outcome.result();
    addStrokeAndSpeedWarnings(d);
    // Every figure as it is written, a float, must be a number.
    for (const DiagnosisColumn& column : allFigures) {
      if (!std::isfinite(static_cast<float>(d.*column.figure))) {
        writeRow(row, "the figures of this card lie outside the range of the calculation", nullptr,
                 nullptr);
        return false;
      }
    }
    std::string sheet;
    if (cards_ != nullptr) stageCards(row, well, d, sheet);
    writeRow(row, {}, &d, &sheet);
    return true;
  }

  // The card against the row: its stroke against the unit's for its crank hole, or against
  // stroke_length, and a time card's own speed against strokes_per_minute, each beyond 3 %.
  void addStrokeAndSpeedWarnings(Diagnosis& d) const {
    const auto differs = [](double a, double b) { return std::fabs(a - b) > 0.03 * b; };
    const auto figure = [](double x) {
      std::string t = std::to_string(std::round(x * 100) / 100);
      t.erase(t.find_last_not_of('0') + 1);
      if (t.back() == '.') t.pop_back();
      return t;
    };
    if (unit_) {
      const double unitStroke = unit_->kinematics.stroke();
      if (differs(d.surfaceStroke, unitStroke))
        d.warnings.push_back("stroke_differs_from_unit (card " + figure(d.surfaceStroke) +
                             " in, unit " + figure(unitStroke) + " in)");
    } else if (wellCase_.strokeLength > 0 && differs(d.surfaceStroke, wellCase_.strokeLength)) {
      d.warnings.push_back("position_scale_suspected (card " + figure(d.surfaceStroke) +
                           " in, stroke_length " + figure(wellCase_.strokeLength) + " in)");
    }
    if (cardSpeedDiffers(reading_.strokesPerMinute, wellCase_.strokesPerMinute))
      d.warnings.push_back("speed_differs (card " + figure(reading_.strokesPerMinute) +
                           " strokes/min)");
  }

  bool readRow(const CsvRecord& record) {
    if (recordShapeError(record, layout_.fieldCount(), error_)) return false;
    // A row's unit fixes its stroke and unit type where the row leaves them blank, and must
    // agree with them where it gives them, as in batch mode.
    if (!readPumpingUnit(
            layout_.field(record, pumpingUnitColumn), layout_.field(record, crankHoleColumn),
            layout_.field(record, crankRotationColumn), catalog_, unit_, crankHole_, error_))
      return false;
    UnitDefaults unitDefaults;
    if (unit_) unitDefaults = unitDefaultsOf(*unit_);
    // The stroke comes from the card: a row without a unit may leave stroke_length blank (0),
    // though not its unit type.
    bool strokeFromCard = false;
    if (!unit_ && trimBlanks(layout_.field(record, BatchInput::strokeLength)).empty() &&
        !trimBlanks(layout_.field(record, BatchInput::unitType)).empty()) {
      strokeFromCard = true;
      unitDefaults.strokeLength = 0;
    }
    // The string as it was run needs no rod number.
    const std::string_view rodString = trimBlanks(layout_.field(record, rodStringColumn));
    unitDefaults.rodNumberMayBeBlank = !rodString.empty();
    unitDefaults.fillsStrokeAndUnitType = unit_ || strokeFromCard;
    wellCase_ = WellCase{};
    if (!readWellCase(record, layout_, wellCase_, error_,
                      unit_ || strokeFromCard || !rodString.empty() ? &unitDefaults : nullptr))
      return false;
    rodString_.clear();
    if (!rodString.empty()) {
      std::variant<std::vector<Taper>, std::string> tapers = parseRodString(rodString);
      if (const std::string* problem = std::get_if<std::string>(&tapers)) {
        error_.assign("rod_string: ");
        appendVisible(error_, *problem);
        return false;
      }
      rodString_ = std::move(std::get<std::vector<Taper>>(tapers));
    }
    surveyName_ = trimBlanks(layout_.field(record, surveyFileColumn));
    rodFriction_ = 0.2f;
    const std::string_view friction = trimBlanks(layout_.field(record, rodFrictionColumn));
    if (!friction.empty()) {
      if (!readNumberField(friction, "rod_friction", rodFriction_, error_)) return false;
      if (!(rodFriction_ >= 0)) {
        error_.assign("rod_friction must be 0 or above: ");
        appendVisible(error_, friction);
        return false;
      }
    }
    if (unit_ && !agreesWithUnit(wellCase_, *unit_, crankHole_, error_)) return false;
    // The heads on either side of the pump, psi: blank is none.
    const std::pair<std::size_t, float*> heads[] = {{tubingPressureColumn, &tubingPressure_},
                                                    {casingPressureColumn, &casingPressure_}};
    for (const auto& [column, value] : heads) {
      *value = 0;
      const std::string_view field = layout_.field(record, column);
      if (trimBlanks(field).empty()) continue;
      if (!readNumberField(field, diagnoseColumns[column].name, *value, error_,
                           layout_.toImperial(column)))
        return false;
      if (!(*value >= 0)) {
        error_.assign(diagnoseColumns[column].name).append(" must be 0 or above: ");
        appendVisible(error_, trimBlanks(field));
        return false;
      }
    }
    damping_ = defaultDamping;
    const std::string_view damping = layout_.field(record, dampingColumn);
    findDamping_ = equalIgnoringCase(trimBlanks(damping), "auto");
    if (trimBlanks(damping).empty() || findDamping_) return true;
    if (!readNumberField(damping, "damping", damping_, error_)) return false;
    if (!(damping_ >= 0)) {
      error_.assign("damping must be 0 or above: ");
      appendVisible(error_, trimBlanks(damping));
      return false;
    }
    return true;
  }

  // The diagnosis's reason, with the card file and the lines of the stroke it read for a fault
  // of the card.
  void describeFailure(std::string_view cardName, const DiagnosisError& failure) {
    if (failure.reason == DiagnosisFault::well) {
      error_.assign(failure.message);
      return;
    }
    error_ = cardFileLead(cardName);
    if (!reading_.lines.empty()) {
      error_.append("lines ")
          .append(std::to_string(reading_.lines.front()))
          .append(" to ")
          .append(std::to_string(reading_.lines.back()))
          .append(": ");
    }
    error_.append(failure.message);
  }

  // Stages the sheet and points; `sheetName` is their name without the extension when both are
  // staged.  A row without an id, or with a blank one, is named by its row number.
  void stageCards(WellRow& row, const WaveCase& well, const Diagnosis& d, std::string& sheetName) {
    std::string_view id;
    const bool hasId = layout_.idOf(row.record, id) && !trimBlanks(id).empty();
    const std::string name = hasId ? std::string(id) : std::to_string(row.rowNumber);
    const std::string stem = safeFileName(name);
    // The sheet and points go together or not at all: neither replaces a
    // file the run reads, the well's own card among them.
    for (const std::string_view extension : {".svg", ".csv"}) {
      std::string problem;
      if (!cards_->refusal(stem + std::string(extension), problem)) continue;
      if (row.cardFailures == 0) row.firstCardFailure = problem;
      row.cardFailures += 2;
      return;
    }
    CardCaption caption = cardCaptionOf(wellCase_, well);
    if (unit_) caption.pumpingUnit = pumpingUnitText(*unit_);
    const std::string sheet =
        composeDiagnosisSheet(name, caption, well, reading_.card, d, reading_.warnings);
    const std::string points = composeDiagnosisCsv(reading_.card, d);
    const std::pair<std::string_view, const std::string&> files[] = {{".svg", sheet},
                                                                     {".csv", points}};
    bool staged = true;
    for (const auto& [extension, content] : files) {
      StagedCard card;
      std::string problem;
      if (cards_->stage(stem + std::string(extension), content, row.rowNumber, card, problem)) {
        row.staged.push_back(std::move(card));
      } else {
        if (row.cardFailures++ == 0) row.firstCardFailure = problem;
        staged = false;
      }
    }
    if (staged) sheetName = stem;
  }

  // The id, the inputs as read, the error, the figures (empty without a diagnosis) and, in a run
  // that writes cards, the sheet's name.
  void writeRow(WellRow& row, std::string_view error, const Diagnosis* d,
                const std::string* sheet) {
    CsvWriter writer(row.output);
    writer.scaleFigures(figureScales_);
    std::string_view id;
    if (layout_.idOf(row.record, id))
      writer.text(id);
    else
      writer.wholeNumber(row.rowNumber);
    for (const std::size_t position : layout_.echoedPositions())
      writer.text(position < row.record.size() ? row.record[position] : std::string_view());
    writeErrorColumn(writer, row.record, error);
    for (const DiagnosisColumn& column : diagnosisColumns) {
      if (d != nullptr)
        writer.number(static_cast<float>(d->*column.figure));
      else
        writer.empty();
    }
    if (d != nullptr) {
      std::string conditions(conditionName(d->condition));
      for (const std::string& more : d->moreConditions) conditions.append(";").append(more);
      writer.text(conditions);
    } else {
      writer.empty();
    }
    for (const DiagnosisColumn& column : figuresAfterCondition) {
      if (d != nullptr)
        writer.number(static_cast<float>(d->*column.figure));
      else
        writer.empty();
    }
    if (d != nullptr) {
      std::string warnings;
      const std::vector<std::string>* lists[] = {&reading_.warnings, &d->warnings};
      for (const std::vector<std::string>* list : lists)
        for (const std::string& w : *list) {
          if (!warnings.empty()) warnings.push_back(';');
          warnings.append(w);
        }
      writer.text(warnings);
    } else {
      writer.empty();
    }
    if (cards_ != nullptr) {
      if (sheet != nullptr)
        writer.text(*sheet);
      else
        writer.empty();
    }
    writer.endRecord();
  }

  const BatchLayout& layout_;
  const std::span<const double> figureScales_;  // per output field; empty: as calculated
  const int cardFolder_;
  const CardFolder* cards_;
  const UnitCatalog& catalog_;  // the units a row's pumping_unit names
  WellCase wellCase_;
  std::optional<SurfaceUnit> unit_;  // the row's pumping unit: its kinematics time the readings
  int crankHole_ = 1;
  float damping_ = defaultDamping;
  bool findDamping_ = false;      // damping "auto": found from the card
  float tubingPressure_ = 0;      // psi
  float casingPressure_ = 0;      // psi
  std::vector<Taper> rodString_;  // the string as run; empty: rod_number's
  std::string_view surveyName_;   // the row's survey file; empty: a vertical hole
  float rodFriction_ = 0.2f;
  CardFileReading reading_;
  std::string error_;
};

void writeHeader(std::string& text, const BatchLayout& layout, bool sheetColumn) {
  CsvWriter writer(text);
  writer.text("id");
  for (const std::size_t position : layout.echoedPositions()) writer.text(layout.nameAt(position));
  writer.text("error");
  for (const DiagnosisColumn& column : diagnosisColumns) writer.text(column.name);
  writer.text("diag_condition");
  for (const DiagnosisColumn& column : figuresAfterCondition) writer.text(column.name);
  writer.text("warnings");
  if (sheetColumn) writer.text("sheet_file");
  writer.endRecord();
}

// The diagnosis mode's stages of the row pipeline: a well a unit of work, diagnosed by the
// workers and written in input order, its cards put under their names as it is written.
class DiagnosisRows final : public ReadWaits, RowPipeline::Stages {
 public:
  DiagnosisRows(PipelineOutput& output, const BatchLayout& layout, int cardFolder,
                const CardFolder* cards, unsigned workers, std::span<const double> figureScales,
                const UnitCatalog& catalog, const RunInterruption* interruption)
      : output_(output),
        layout_(layout),
        figureScales_(figureScales),
        cardFolder_(cardFolder),
        cards_(cards),
        catalog_(catalog),
        rows_(2 * RowPipeline::workerCount(workers) + 2),
        pipeline_(*this, rows_.size(), workers) {
    pipeline_.setInterruption(interruption);
  }

  bool accepting() const { return !tally_.stopReason && !output_.failed(); }
  CsvRecord& incoming() { return incoming_; }
  void add() {
    WellRow& row = rows_[pipeline_.claim()];
    std::swap(row.record, incoming_);
    row.rowNumber = ++tally_.records;
    pipeline_.submit();
    pipeline_.writeFinished();
  }
  void stop(const std::exception& e) { tally_.stopReason.set(e); }
  void finish() {
    pipeline_.writeAll();
    output_.flush();
  }
  // The run was interrupted: no well in flight is written, and its cards are removed.
  void abandon() {
    pipeline_.abandon();
    for (WellRow& row : rows_) {
      if (cards_ != nullptr)
        for (const StagedCard& card : row.staged) cards_->discard(card);
      row.staged.clear();
    }
  }

  void beforeBlockingRead(bool inputPaused) override {
    writeBeforeWaiting(pipeline_, output_, inputPaused);
  }

  void tallyInto(RunTally& tally) const { tally = tally_; }

 private:
  class Worker final : public RowPipeline::Worker {
   public:
    explicit Worker(DiagnosisRows& rows)
        : rows_(rows.rows_),
          diagnosis_(rows.layout_, rows.cardFolder_, rows.cards_, rows.figureScales_,
                     rows.catalog_) {}
    void calculate(std::size_t slot) override { diagnosis_.calculate(rows_[slot]); }

   private:
    std::vector<WellRow>& rows_;
    WellDiagnosis diagnosis_;
  };
  std::unique_ptr<RowPipeline::Worker> makeWorker() override {
    return std::make_unique<Worker>(*this);
  }

  void beforeWaiting() override {
    if (output_.unflushed()) output_.flush();
  }

  void write(std::size_t slot) override {
    WellRow& row = rows_[slot];
    if (tally_.stopReason) {
      for (const StagedCard& card : row.staged) cards_->discard(card);
      row.staged.clear();
      return;
    }
    output_.write(row.output);
    ++tally_.written;
    if (row.failed && tally_.failed++ == 0) tally_.firstFailedLine = row.record.line();
    noteCardFailures(row.cardFailures, row.firstCardFailure);
    for (const StagedCard& card : row.staged) {
      std::string problem;
      if (!cards_->commit(card, problem)) noteCardFailures(1, problem);
    }
    row.staged.clear();
    row.record.trimStorage();
    if (row.output.capacity() > CsvReader::maximumRecordSize * 4) std::string().swap(row.output);
  }

  void noteCardFailures(std::uint64_t count, const std::string& first) {
    if (count == 0) return;
    if (tally_.cardFailures == 0) tally_.firstCardFailure = first;
    tally_.cardFailures += count;
  }

  PipelineOutput& output_;
  const BatchLayout& layout_;
  const std::span<const double> figureScales_;  // per output field; empty: as calculated
  const int cardFolder_;
  const CardFolder* cards_;
  const UnitCatalog& catalog_;
  std::vector<WellRow> rows_;
  CsvRecord incoming_;
  RunTally tally_;        // what the run has come to so far
  RowPipeline pipeline_;  // last: its threads end before the rows go
};

}  // namespace

int runDiagnosis(ByteSource& input, std::string_view inputName, int cardFolder, std::ostream& out,
                 std::ostream& diagnostics, const DiagnoseOptions& options) {
  const std::string name = visible(inputName);
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << name << ": " << reason << '\n';
    return batchCannotRun;
  };
  RunTally tally;
  PipelineOutput output(out);
  try {
    CardFolder cards;
    if (!options.cardDirectory.empty()) {
      std::string problem;
      if (!cards.open(options.cardDirectory, problem)) {
        diagnostics << "rodpump: " << problem << '\n';
        return batchCannotRun;
      }
      for (const ProtectedFile& file : options.runFiles) cards.protect(file);
    }
    CsvReader reader(input);
    CsvRecord header;
    if (!reader.next(header, CsvReader::LongRecord::stopAtLimit))
      return fail("no header line (the input is empty)");
    BatchLayout layout(diagnoseColumns);
    layout.setUnits(options.units);
    layout.setOutput(diagnoseMode, cards.isOpen());
    std::vector<double> scales;  // of the figures, with --metric
    std::string problem;
    if (!readHeaderOf(header, layout, problem)) return fail(problem);
    if (layout.describeReplaced(problem))
      diagnostics << "rodpump: " << name << ": line " << header.line() << ": " << problem << '\n';
    if (layout.describePassedThrough(problem))
      diagnostics << "rodpump: " << name << ": line " << header.line() << ": " << problem << '\n';
    {
      std::string text;
      writeHeader(text, layout, cards.isOpen());
      scales = figureScalesOf(text, options.units);
      output.write(text);
      output.flush();
    }
    const UnitCatalog builtIn;
    DiagnosisRows pipeline(
        output, layout, cardFolder, cards.isOpen() ? &cards : nullptr, options.workers, scales,
        options.catalog != nullptr ? *options.catalog : builtIn, options.interruption);
    feedRecords(reader, pipeline, tally, options.interruption);
  } catch (const InputReadError& e) {
    tally.readError = e.what();
  } catch (const std::exception& e) {
    tally.stopReason.set(e);
  }
  output.flush();
  return endOfRun(diagnostics, name, tally, output);
}

int runDiagnosisOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                       const DiagnoseOptions& options) {
  const FileSizeSignalIgnored fileSizeLimitIsAWriteError;
  std::string folder = ".";
  if (path != "-") {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) folder.assign(path.substr(0, slash == 0 ? 1 : slash));
  }
  // The wells' folder is held open, so that their card files are found beside the file even if
  // the folder is renamed meanwhile.
  const Descriptor cardFolder{
      path == "-" ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (path != "-" && cardFolder.fd < 0) {
    diagnostics << "rodpump: cannot read " << visible(path)
                << ": its folder: " << std::strerror(errno) << '\n';
    return batchCannotRun;
  }
  RunInterruption interruption;
  DiagnoseOptions interruptible = options;
  interruptible.interruption = &interruption;
  const int status = runOnInputFile(
      path, diagnostics, batchCannotRun,
      [&](ByteSource& input, std::string_view inputName) {
        DiagnoseOptions withFiles = interruptible;
        if (!withFiles.cardDirectory.empty()) {
          std::vector<ProtectedFile> files = runFilesOf(path);
          withFiles.runFiles.insert(withFiles.runFiles.end(), files.begin(), files.end());
        }
        return runDiagnosis(input, inputName, path == "-" ? AT_FDCWD : cardFolder.fd, out,
                            diagnostics, withFiles);
      },
      interruption.wakeDescriptor());
  out.flush();
  interruption.endBySignal();
  return status;
}

}  // namespace rodpump
