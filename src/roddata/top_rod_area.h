#pragma once

#include <array>

namespace rodpump {

// Cross-section of the largest rod of a string, pi/4 d^2 rounded to 0.001 in^2.  The largest
// size is the leading digit or digits of the rod number, so the plunger plays no part.
struct TopRodAreaRow {
  float rodNumber;
  float topRodArea;  // in^2
};

// clang-format off
inline constexpr std::array<TopRodAreaRow, 21> topRodAreaTable = {{
  {  44, 0.196f},                                                    // 1/2 in
  {  54, 0.307f}, {  55, 0.307f},                                    // 5/8 in
  {  64, 0.442f}, {  65, 0.442f}, {  66, 0.442f},                    // 3/4 in
  {  75, 0.601f}, {  76, 0.601f}, {  77, 0.601f},                    // 7/8 in
  {  85, 0.785f}, {  86, 0.785f}, {  87, 0.785f}, {  88, 0.785f},    // 1 in
  {  96, 0.994f}, {  97, 0.994f}, {  98, 0.994f}, {  99, 0.994f},    // 1-1/8 in
  { 107, 1.227f}, { 108, 1.227f}, { 109, 1.227f}, {1010, 1.227f},    // 1-1/4 in
}};
// clang-format on

// Sets topRodArea for a rod number of the table; any other rod number leaves it as it was, so
// the stresses of such a case use the area of the last known string.
void lookupTopRodArea(float rodNumber, float& topRodArea);

}  // namespace rodpump
