#include "roddata/rod_lookup.h"

#include <cstdint>

namespace rodpump {

namespace {

// Rod numbers 44 ... 109 are their own index; 1010, the one four-digit number, takes the slot
// after them.
constexpr int twoDigitSlots = 110;
constexpr int slotOf1010 = twoDigitSlots;
constexpr int rodNumberSlots = twoDigitSlots + 1;

// A tapered string's plunger diameters (1.06 ... 4.75 in) each have a quarter inch of their own,
// so floor(4 D) narrows a diameter to one candidate row, which an exact comparison then
// confirms or rejects.
constexpr int plungerSlots = 20;

constexpr int rodNumberSlot(float rodNumber) {
  if (rodNumber == 1010.0f) return slotOf1010;
  if (!(rodNumber >= 0.0f && rodNumber < static_cast<float>(twoDigitSlots))) return -1;
  const int whole = static_cast<int>(rodNumber);
  return static_cast<float>(whole) == rodNumber ? whole : -1;
}

constexpr int plungerSlot(float plungerDiameter) {
  if (!(plungerDiameter >= 1.0f && plungerDiameter < plungerSlots / 4.0f)) return -1;
  return static_cast<int>(plungerDiameter * 4.0f);  // times 4 is exact in float
}

struct RodNumberEntry {
  std::int16_t straightRow = -1;    // the one row of a straight string, for any plunger
  std::int16_t topRodAreaRow = -1;  // row of topRodAreaTable
  std::int16_t taperedRow[plungerSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

constexpr int entryCount = 24;  // room for the tables' 21 rod numbers

struct RodIndex {
  std::int8_t entryOfSlot[rodNumberSlots] = {};  // entry + 1; 0 for a number no table holds
  RodNumberEntry entries[entryCount] = {};
  // False when a row cannot be indexed or shares its place with another; the build then fails.
  bool consistent = true;
};

constexpr RodNumberEntry* entryFor(RodIndex& index, int& used, float rodNumber) {
  const int slot = rodNumberSlot(rodNumber);
  if (slot < 0) return nullptr;
  if (index.entryOfSlot[slot] == 0) {
    if (used == entryCount) return nullptr;
    index.entryOfSlot[slot] = static_cast<std::int8_t>(++used);
  }
  return &index.entries[index.entryOfSlot[slot] - 1];
}

constexpr RodIndex buildRodIndex() {
  RodIndex index;
  int used = 0;
  for (std::size_t i = 0; i < rodStringTable.size(); ++i) {
    const RodStringRow& row = rodStringTable[i];
    RodNumberEntry* entry = entryFor(index, used, row.rodNumber);
    if (entry == nullptr) {
      index.consistent = false;
      continue;
    }
    std::int16_t* place = nullptr;
    if (row.anyPlunger) {
      place = &entry->straightRow;
    } else if (const int p = plungerSlot(row.plungerDiameter); p >= 0) {
      place = &entry->taperedRow[p];
    }
    if (place == nullptr || *place != -1) {
      index.consistent = false;
      continue;
    }
    *place = static_cast<std::int16_t>(i);
  }
  for (std::size_t i = 0; i < topRodAreaTable.size(); ++i) {
    RodNumberEntry* entry = entryFor(index, used, topRodAreaTable[i].rodNumber);
    if (entry == nullptr || entry->topRodAreaRow != -1) {
      index.consistent = false;
      continue;
    }
    entry->topRodAreaRow = static_cast<std::int16_t>(i);
  }
  // A straight string takes every plunger, so its number can have no tapered rows.
  for (const RodNumberEntry& entry : index.entries) {
    if (entry.straightRow == -1) continue;
    for (const std::int16_t row : entry.taperedRow)
      if (row != -1) index.consistent = false;
  }
  return index;
}

constexpr RodIndex rodIndex = buildRodIndex();
static_assert(rodIndex.consistent, "every row of the rod tables needs a place of its own");

}  // namespace

RodTableRows findRodTableRows(float rodNumber, float plungerDiameter) {
  const int slot = rodNumberSlot(rodNumber);
  if (slot < 0 || rodIndex.entryOfSlot[slot] == 0) return {};
  const RodNumberEntry& entry = rodIndex.entries[rodIndex.entryOfSlot[slot] - 1];
  RodTableRows rows;
  if (entry.topRodAreaRow >= 0) rows.topRodArea = &topRodAreaTable[entry.topRodAreaRow];
  if (entry.straightRow >= 0) {
    rows.rodString = &rodStringTable[entry.straightRow];
  } else if (const int p = plungerSlot(plungerDiameter); p >= 0 && entry.taperedRow[p] >= 0) {
    const RodStringRow& candidate = rodStringTable[entry.taperedRow[p]];
    if (candidate.plungerDiameter == plungerDiameter) rows.rodString = &candidate;
  }
  return rows;
}

void applyRodStringRow(const RodStringRow* row, RodStringData& data) {
  if (row == nullptr) {
    data.sizeFraction.fill(0);
    return;
  }
  data.Wr = row->Wr;
  data.Er = row->Er;
  data.Fc = row->Fc;
  data.sizeFraction = row->sizeFraction;
}

}  // namespace rodpump
