#include "design/well_inputs.h"

namespace rodpump {

namespace {

struct RodGrade {
  std::string_view upperCase;
  std::string_view lowerCase;
  float tensileStrength;  // psi, minimum
};

// API rod grades with a fixed minimum tensile strength.
constexpr RodGrade rodGrades[] = {
    {"K", "k", 82000.0f},
    {"C", "c", 90000.0f},
    {"D", "d", 115000.0f},
};

struct TubingSize {
  std::string_view size;  // nominal outside diameter, in, as it is listed to the user
  float elasticConstant;  // Et, in/lb-ft
};

// Stretch of unanchored tubing per pound of fluid load and foot of tubing.
// clang-format off
constexpr TubingSize tubingSizes[] = {
    {"1.9",   5E-07f},
    {"2.375", 3.07E-07f},
    {"2.875", 2.21E-07f},
    {"3.5",   1.54E-07f},
    {"4.0",   1.3E-07f},
    {"4.5",   1.11E-07f},
};
// clang-format on

}  // namespace

std::optional<float> tensileStrengthOfGrade(std::string_view rodType) {
  for (const RodGrade& grade : rodGrades) {
    if (rodType == grade.upperCase || rodType == grade.lowerCase) return grade.tensileStrength;
  }
  return std::nullopt;
}

bool isTypedStrengthGrade(std::string_view rodType) { return rodType == "S" || rodType == "s"; }

bool isAnchoredTubingAnswer(std::string_view answer) { return answer == "Y" || answer == "y"; }

std::optional<float> tubingConstantOfSize(std::string_view size) {
  for (const TubingSize& tubing : tubingSizes) {
    if (size == tubing.size) return tubing.elasticConstant;
  }
  return std::nullopt;
}

std::optional<std::string_view> tubingSizeOfConstant(float elasticConstant) {
  for (const TubingSize& tubing : tubingSizes) {
    if (elasticConstant == tubing.elasticConstant) return tubing.size;
  }
  return std::nullopt;
}

std::string listedTubingSizes() {
  std::string list;
  for (const TubingSize& tubing : tubingSizes) {
    if (!list.empty()) list += ", ";
    list += tubing.size;
  }
  return list;
}

const char* unitLabelOf(float unitType) {
  return unitType == 1.0f ? "Conventional" : "Front Lever";
}

}  // namespace rodpump
