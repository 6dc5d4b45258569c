#include "design_run/design_columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "columns/well_columns.h"
#include "design/well_inputs.h"
#include "text/shortest_float.h"
#include "text/visible_text.h"

namespace rodpump {

namespace {

std::string_view nameOf(DesignInput input) {
  return designInputNames[static_cast<std::size_t>(input)];
}

bool isRequired(DesignInput input) { return (definitionOf(input).requiredBy & designMode) != 0; }

// "NAME is not RULE: " or "NAME must be RULE: ", the rule the table's.
std::string brokenRule(DesignInput input, std::string_view verb) {
  return std::string(" ").append(verb).append(" ").append(definitionOf(input).rule).append(": ");
}

std::optional<DesignInput> inputNamed(std::string_view name) {
  for (std::size_t i = 0; i < designInputCount; ++i)
    if (equalIgnoringCase(name, designInputNames[i])) return static_cast<DesignInput>(i);
  return std::nullopt;
}

void appendNumber(std::string& text, float value) { appendShortestFloat(text, value); }

bool tooLargeGrid(std::string& error) {
  error.assign("the grid holds more than the ")
      .append(std::to_string(maximumCandidates))
      .append(
          " candidate designs one well may search: list fewer stroke_lengths or take a larger "
          "spm_step");
  return false;
}

// The reading of one record, stopping at the first problem.
class RequestReader {
 public:
  RequestReader(const CsvRecord& record, const DesignLayout& layout, std::string& error)
      : record_(record), layout_(layout), error_(error) {}

  std::string_view field(DesignInput input) const { return layout_.field(record_, input); }
  bool blank(DesignInput input) const { return trimBlanks(field(input)).empty(); }

  bool number(DesignInput input, float& value) {
    return readNumberField(field(input), nameOf(input), value, error_, layout_.toImperial(input));
  }

  // A number within the column's bounds; a blank field leaves `value` as it was.
  bool positive(DesignInput input, float& value, bool required = false) {
    if (!required && blank(input)) return true;
    if (!number(input, value)) return false;
    if (definitionOf(input).bounds.holds(value)) return true;
    return fail(input, brokenRule(input, "must be"));
  }

  bool fail(DesignInput input, std::string_view problem) {
    error_.assign(nameOf(input)).append(problem).append(trimBlanks(field(input)));
    return false;
  }

  std::string& error() { return error_; }
  const DesignLayout& layout() const { return layout_; }

 private:
  const CsvRecord& record_;
  const DesignLayout& layout_;
  std::string& error_;
};

// A ";"-separated list of numbers within the column's bounds, ascending and
// each once; a blank field lists nothing.
bool readNumberList(RequestReader& in, DesignInput input, std::vector<float>& values) {
  const char* noItems = input == DesignInput::strokeLengths      ? " lists no stroke length: "
                        : input == DesignInput::plungerDiameters ? " lists no plunger: "
                                                                 : " lists no rod number: ";
  values.clear();
  if (in.blank(input)) return true;
  std::string_view list = in.field(input);
  for (;;) {
    const std::size_t end = list.find(';');
    const std::string_view item = list.substr(0, end);
    // A blank item (a trailing ";", say) lists nothing.
    if (!trimBlanks(item).empty()) {
      float value;
      if (!readNumberField(item, nameOf(input), value, in.error(), in.layout().toImperial(input)))
        return false;
      if (!definitionOf(input).bounds.holds(value)) {
        in.error()
            .assign(nameOf(input))
            .append(brokenRule(input, "must be"))
            .append(trimBlanks(item));
        return false;
      }
      values.push_back(value);
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  if (values.empty()) return in.fail(input, noItems);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return true;
}

// The hardware in the hole fixes a choice (`fixed`, one number) or the
// well restricts it (`list`); both given, the fixed one must be listed
// (`within` says whether a listed value allows it).  Left blank, every
// value of the search is allowed and `values` stays empty.
template <class Within>
bool readChoice(RequestReader& in, DesignInput fixed, DesignInput list, std::vector<float>& values,
                Within within) {
  if (!readNumberList(in, list, values)) return false;
  if (in.blank(fixed)) return true;
  float value;
  if (!in.number(fixed, value)) return false;
  if (!(value > 0)) return in.fail(fixed, " must be above 0: ");
  if (!values.empty() &&
      std::none_of(values.begin(), values.end(), [&](float v) { return within(value, v); })) {
    in.error()
        .assign(nameOf(fixed))
        .append(" ")
        .append(trimBlanks(in.field(fixed)))
        .append(" is not among ")
        .append(nameOf(list))
        .append(" ")
        .append(trimBlanks(in.field(list)));
    return false;
  }
  values.assign(1, value);
  return true;
}

bool sameValue(float a, float b) { return a == b; }

// Left blank, the strokes stay empty: the search then takes every crank hole
// of the units a design may be installed with, each with its own stroke.
bool readStrokeLengths(RequestReader& in, std::vector<float>& strokes) {
  return readChoice(in, DesignInput::strokeLength, DesignInput::strokeLengths, strokes,
                    [](float stroke, float listed) { return holeGivesStroke(stroke, listed); });
}

bool readSpeeds(RequestReader& in, std::vector<float>& speeds) {
  float minimum = defaultMinSpm, maximum = defaultMaxSpm, step = defaultSpmStep;
  if (!in.positive(DesignInput::minSpm, minimum) || !in.positive(DesignInput::maxSpm, maximum) ||
      !in.positive(DesignInput::spmStep, step))
    return false;
  // The unit's speed as it runs: the one speed tried, within any range given.
  if (!in.blank(DesignInput::strokesPerMinute)) {
    float speed;
    if (!in.number(DesignInput::strokesPerMinute, speed)) return false;
    if (!(speed > 0)) return in.fail(DesignInput::strokesPerMinute, " must be above 0: ");
    const bool belowMinimum = !in.blank(DesignInput::minSpm) && speed < minimum;
    const bool aboveMaximum = !in.blank(DesignInput::maxSpm) && speed > maximum;
    if (belowMinimum || aboveMaximum) {
      const DesignInput bound = belowMinimum ? DesignInput::minSpm : DesignInput::maxSpm;
      in.error()
          .assign("strokes_per_minute ")
          .append(trimBlanks(in.field(DesignInput::strokesPerMinute)))
          .append(belowMinimum ? " is below " : " is above ")
          .append(nameOf(bound))
          .append(" ")
          .append(trimBlanks(in.field(bound)));
      return false;
    }
    speeds.assign(1, speed);
    return true;
  }
  if (minimum > maximum) {
    std::string& error = in.error();
    error.assign("min_spm ");
    appendNumber(error, minimum);
    error.append(" is above max_spm ");
    appendNumber(error, maximum);
    return false;
  }
  // In double, where a float step times a whole count is exact enough that
  // the last speed lands on max_spm to well within the allowance.
  const double steps = std::floor((double{maximum} - minimum) / step + 1e-4);
  const double count = steps + 1;
  if (count * rodPlungerPairCount > static_cast<double>(maximumCandidates))
    return tooLargeGrid(in.error());
  speeds.clear();
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
    speeds.push_back(
        std::min(static_cast<float>(minimum + static_cast<double>(i) * step), maximum));
  return true;
}

bool readAllowMills(RequestReader& in, bool& allowMills) {
  const std::string_view text = trimBlanks(in.field(DesignInput::allowMills));
  if (text.empty() || equalIgnoringCase(text, "false")) {
    allowMills = false;
  } else if (equalIgnoringCase(text, "true")) {
    allowMills = true;
  } else {
    return in.fail(DesignInput::allowMills, brokenRule(DesignInput::allowMills, "is not"));
  }
  return true;
}

bool readTop(RequestReader& in, std::size_t& top) {
  top = defaultTop;
  if (in.blank(DesignInput::top)) return true;
  float value;
  if (!in.number(DesignInput::top, value)) return false;
  if (!definitionOf(DesignInput::top).bounds.holds(value) || value != std::floor(value))
    return in.fail(DesignInput::top, brokenRule(DesignInput::top, "is not"));
  // No grid holds more designs than this, so a larger top lists them all.
  top = value >= static_cast<float>(maximumCandidates) ? maximumCandidates
                                                       : static_cast<std::size_t>(value);
  return true;
}

bool readRankKey(RequestReader& in, RankKey& key) {
  const std::string_view text = trimBlanks(in.field(DesignInput::rankBy));
  if (text.empty()) {
    key = RankKey::unit;
    return true;
  }
  for (std::size_t i = 0; i < rankKeyNames.size(); ++i) {
    if (equalIgnoringCase(text, rankKeyNames[i])) {
      key = static_cast<RankKey>(i);
      return true;
    }
  }
  return in.fail(DesignInput::rankBy, brokenRule(DesignInput::rankBy, "is not"));
}

// The outside diameter of the tubing: tubing_size, or the size `tubing`
// gives unanchored tubing; 0 when neither is known.  Anchored tubing holds
// no size, so only tubing_size names it; when both give one they must agree.
bool readTubingSize(RequestReader& in, const WellCase& well, float& size) {
  size = 0;
  float unanchoredSize = 0;
  if (well.tubingConstant != 0 &&
      !readNumberField(in.field(DesignInput::tubing), nameOf(DesignInput::tubing), unanchoredSize,
                       in.error()))
    return false;
  if (in.blank(DesignInput::tubingSize)) {
    size = unanchoredSize;
    return true;
  }
  if (!in.number(DesignInput::tubingSize, size)) return false;
  if (unanchoredSize != 0 && size != unanchoredSize) {
    std::string& error = in.error();
    error.assign("tubing_size ");
    appendNumber(error, size);
    error.append(" is not the size of the tubing, ");
    appendNumber(error, unanchoredSize);
    return false;
  }
  return true;
}

bool readPumpTypeField(RequestReader& in, PumpType& pump) {
  if (readPumpType(in.field(DesignInput::pumpType), pump, in.error())) return true;
  in.error() = visible(in.error());
  return false;
}

std::vector<std::string_view> namesListed(std::string_view list) {
  std::vector<std::string_view> names;
  for (;;) {
    const std::size_t end = list.find(';');
    // A blank item (a trailing ";", say) names nothing.
    if (const std::string_view name = trimBlanks(list.substr(0, end)); !name.empty())
      names.push_back(name);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return names;
}

// The units of `catalog` the ";"-list names, or all of them when it is
// blank; the unit on the well, when pumping_unit names it, alone (and then
// it must be one of the list).
bool readPumpingUnits(RequestReader& in, std::span<const PumpingUnitRating> catalog,
                      DesignRequest& request) {
  const bool listed = !in.blank(DesignInput::pumpingUnits);
  std::vector<std::string_view> names;
  if (listed) {
    names = namesListed(in.field(DesignInput::pumpingUnits));
    if (names.empty()) return in.fail(DesignInput::pumpingUnits, " lists no unit: ");
  }
  if (const std::string_view unit = trimBlanks(in.field(DesignInput::pumpingUnit)); !unit.empty()) {
    if (listed && std::none_of(names.begin(), names.end(), [&](std::string_view name) {
          return equalIgnoringCase(name, unit);
        })) {
      in.error()
          .assign("pumping_unit ")
          .append(visible(unit))
          .append(" is not among pumping_units ")
          .append(visible(trimBlanks(in.field(DesignInput::pumpingUnits))));
      return false;
    }
    names.assign(1, unit);
  }
  UnitsOutcome<std::vector<PumpingUnitRating>> chosen = chooseUnits(catalog, names);
  if (!chosen.ok()) {
    in.error()
        .assign(names.size() == 1 && !in.blank(DesignInput::pumpingUnit) ? "pumping_unit: "
                                                                         : "pumping_units: ")
        .append(visible(chosen.error().message));
    return false;
  }
  // A unit pumping_units names must be of the class the well's unit_type
  // asks for: the search keeps only those, and a listed unit it dropped would
  // leave the well without the design asked of it.  (The unit pumping_unit
  // names is held to it with the request.)
  const std::optional<LeverClass> lever = leverClassOfUnitType(request.well.unitType);
  const bool onTheWell = !in.blank(DesignInput::pumpingUnit);
  for (const PumpingUnitRating& unit : chosen.value()) {
    if (!listed || onTheWell || !lever || unit.lever == *lever) continue;
    in.error().assign("pumping_units: ");
    appendVisible(in.error(), unit.designation);
    in.error().append(unit.lever == LeverClass::classI
                          ? " is a Class I unit; unit_type 2 (front lever) takes Class III units"
                          : " is a Class III unit; unit_type 1 takes Class I units");
    return false;
  }
  request.units = chosen.value();
  request.unitsNamed = !names.empty();
  return true;
}

bool readCrankHole(RequestReader& in, int& hole) {
  hole = 0;
  if (in.blank(DesignInput::crankHole)) return true;
  float value;
  if (!in.number(DesignInput::crankHole, value)) return false;
  if (value != std::floor(value) || !definitionOf(DesignInput::crankHole).bounds.holds(value))
    return in.fail(DesignInput::crankHole, brokenRule(DesignInput::crankHole, "must be"));
  hole = static_cast<int>(value);
  return true;
}

}  // namespace

bool DesignLayout::readHeader(const CsvRecord& header, std::string& problem) {
  positions_.fill(absent);
  fieldCount_ = header.size();
  headerNames_.clear();
  passedThrough_.clear();
  std::vector<std::string_view> known(designInputNames.begin(), designInputNames.end());
  HeaderProblems problems;
  for (std::size_t i = 0; i < header.size(); ++i) {
    headerNames_.emplace_back(header[i]);
    const std::string_view name = trimBlanks(header[i]);
    const std::optional<DesignInput> input = inputNamed(name);
    if (!input) {
      if (outputColumnNamed(name) != nullptr)
        problems.written.push_back(name);  // the search reads no output back
      else if (const std::string_view meant = resembledName(name, known); !meant.empty())
        problems.nearMisses.emplace_back(name, meant);
      else
        passedThrough_.push_back(i);
      continue;
    }
    std::size_t& at = positions_[static_cast<std::size_t>(*input)];
    if (at != absent) {
      if (problems.repeated.empty()) problems.repeated = nameOf(*input);
      continue;
    }
    at = i;
  }
  for (std::size_t i = 0; i < designInputCount; ++i)
    if (isRequired(static_cast<DesignInput>(i)) && positions_[i] == absent)
      problems.missing.push_back(designInputNames[i]);
  if (!problems.describe(problem)) return true;
  return false;
}

bool DesignLayout::describePassedThrough(std::string& text) const {
  if (passedThrough_.empty()) return false;
  rodpump::describePassedThrough(text, headerNames_, passedThrough_);
  return true;
}

bool DesignLayout::idOf(const CsvRecord& record, std::string_view& id) const {
  const std::size_t at = positions_[static_cast<std::size_t>(DesignInput::id)];
  if (at == absent || at >= record.size()) return false;
  id = record[at];
  return true;
}

namespace {

// The wave model's own inputs, each within its column's bounds.
bool readWaveColumns(RequestReader& in, WaveInputs& wave) {
  wave = WaveInputs{};
  float moment = 0, intake = 0;
  if (!in.positive(DesignInput::damping, wave.damping) ||
      !in.positive(DesignInput::pumpFillage, wave.pumpFillage) ||
      !in.positive(DesignInput::counterbalanceMoment, moment) ||
      !in.positive(DesignInput::serviceFactor, wave.serviceFactor) ||
      !in.positive(DesignInput::tubingPressure, wave.tubingPressure) ||
      !in.positive(DesignInput::casingPressure, wave.casingPressure) ||
      !in.positive(DesignInput::pumpIntakePressure, intake) ||
      !in.positive(DesignInput::gasExponent, wave.gasExponent))
    return false;
  if (!in.blank(DesignInput::counterbalanceMoment)) wave.counterbalanceMoment = moment;
  if (!in.blank(DesignInput::pumpIntakePressure)) wave.pumpIntakePressure = intake;
  return true;
}

}  // namespace

bool readDesignRequest(const CsvRecord& record, const DesignLayout& layout,
                       std::span<const PumpingUnitRating> catalog, DesignRequest& request,
                       std::string& error, WaveInputs* wave) {
  request = DesignRequest{};
  RequestReader in(record, layout, error);
  WellCase& well = request.well;
  // A blank unit type takes each design's from the class of its unit.
  well.unitType = 0;
  if ((!in.blank(DesignInput::unitType) && !in.number(DesignInput::unitType, well.unitType)) ||
      !in.number(DesignInput::pumpDepth, well.pumpDepth) ||
      !in.number(DesignInput::fluidLevel, well.fluidLevel) ||
      !in.number(DesignInput::specificGravity, well.specificGravity) ||
      !readTubing(in.field(DesignInput::tubing), well, error) ||
      !readRodGrade(in.field(DesignInput::rodType), in.field(DesignInput::tensileStrength), well,
                    error, layout.units()))
    return false;
  well.unitLabel = unitLabelOf(well.unitType);
  if (wave != nullptr) {
    RequestReader waveReader(record, layout, error);
    if (!readWaveColumns(waveReader, *wave)) return false;
  }

  if (!in.positive(DesignInput::targetProduction, request.targetProduction, true) ||
      !in.positive(DesignInput::maxPeakTorque, request.maxPeakTorque) ||
      !in.positive(DesignInput::maxPeakLoad, request.maxPeakLoad) ||
      !in.positive(DesignInput::stressFactor, request.stressFactor) ||
      !readStrokeLengths(in, request.strokeLengths) || !readSpeeds(in, request.speeds) ||
      !readAllowMills(in, request.allowMills) || !readTop(in, request.top) ||
      !readRankKey(in, request.rankBy) || !readTubingSize(in, well, request.tubingSize) ||
      !readPumpTypeField(in, request.pumpType) || !readPumpingUnits(in, catalog, request) ||
      !readCrankHole(in, request.crankHole) ||
      !readChoice(in, DesignInput::plungerDiameter, DesignInput::plungerDiameters,
                  request.plungerDiameters, sameValue) ||
      !readChoice(in, DesignInput::rodNumber, DesignInput::rodNumbers, request.rodNumbers,
                  sameValue) ||
      !in.positive(DesignInput::maxGearboxLoading, request.maxGearboxLoading) ||
      !in.positive(DesignInput::maxStructureLoading, request.maxStructureLoading) ||
      !in.positive(DesignInput::maxRodLoading, request.maxRodLoading) ||
      !prepareDesignRequest(request, error))
    return false;

  // The time a search takes follows its RP 11L cases, one per stroke of
  // every installation that gives it.
  if (request.caseCount() > maximumCandidates) return tooLargeGrid(error);
  return true;
}

bool readDesignRequest(const CsvRecord& record, const DesignLayout& layout, DesignRequest& request,
                       std::string& error) {
  return readDesignRequest(record, layout, catalogUnitRatings(), request, error);
}

bool readDesignRotation(const CsvRecord& record, const DesignLayout& layout,
                        std::optional<Rotation>& rotation, std::string& error) {
  return readCrankRotation(layout.field(record, DesignInput::crankRotation), rotation, error);
}

}  // namespace rodpump
