/*
 * Keeps one process-wide colour table per curve family, guarded by a single mutex, and moves it to
 * and from the settings store. Colour, Colours and SetColours read or replace the shared table
 * under the lock. LoadColours builds a full table from the defaults plus whatever values the
 * section holds, then installs it with SetColours. SaveColours writes a locked snapshot back.
 */
#include "Sonbex/Curves/MultColorTable.h"

#include "Platform/YRegistry.h"

#include <mutex>
#include <string>

namespace sonbex::curves {

namespace {

// Splits a 0xRRGGBB literal into its three bytes; for example, 0x123456 gives red 0x12, green 0x34
// and blue 0x56.
constexpr ColourRef Hex(std::uint32_t rrggbb) {
    return Rgb(std::uint8_t(rrggbb >> 16), std::uint8_t(rrggbb >> 8), std::uint8_t(rrggbb));
}

constexpr FamilyColours kDefaults{{
    {Hex(0x0000c0), Hex(0x008080), Hex(0x000000), Hex(0x800080), Hex(0x800000), Hex(0x000080)},
    {Hex(0xff8000), Hex(0x808080), Hex(0xc000c0), Hex(0x808000), Hex(0x806000), Hex(0xf99191)},
    {Hex(0xc000c0), Hex(0x8080ff), Hex(0x00c0c0), Hex(0x0000ff), Hex(0xff40ff), Hex(0x00a080)},
    {Hex(0xff4040), Hex(0x608000), Hex(0xd597d7), Hex(0xc07100), Hex(0x0895aa), Hex(0xcc02ad)},
    {Hex(0xff4080), Hex(0x808000), Hex(0xd175d7), Hex(0xc09100), Hex(0x05b0c9), Hex(0xf519d4)},
    {Hex(0xff8080), Hex(0x80a000), Hex(0xd698aa), Hex(0xc0c000), Hex(0x4bd5e9), Hex(0xee8adf)},
    {Hex(0xffa080), Hex(0x80c000), Hex(0xd6b5aa), Hex(0xc0dc00), Hex(0x4aead5), Hex(0xf2a6e6)},
    {Hex(0xc08040), Hex(0x40a040), Hex(0xa0a0d0), Hex(0xa0a000), Hex(0x3080ff), Hex(0xd080c0)},
    {Hex(0xa06020), Hex(0x208060), Hex(0x8080b0), Hex(0x808040), Hex(0x2060c0), Hex(0xb06090)},
}};

// The families the slot-by-slot reading covers; H4 and H5 follow apart.
constexpr int kFirstFamilies = static_cast<int>(CurveFamily::H4);

constexpr std::array<const char*, kCurveFamilyCount> kFamilyNames{
    "Magnitude", "Phase", "Group Delay", "THD", "THD+N", "H2", "H3", "H4", "H5"};

// Built on the first call; every read or write of the shared table holds this mutex.
std::mutex& Guard() {
    static std::mutex m;
    return m;
}
// Starts as a copy of kDefaults on the first call.
FamilyColours& Shared() {
    static FamilyColours colours = kDefaults;
    return colours;
}

}  // namespace

const FamilyColours& MultColorTable::Defaults() { return kDefaults; }

ColourRef MultColorTable::Colour(CurveFamily family, int slot) {
    // Reduces the slot into 0 .. 5, even for negative input: -1 % 6 is -1, which becomes 5, and 7
    // becomes 1. The family is not checked.
    slot %= kColourSlots;
    if (slot < 0) slot += kColourSlots;
    std::lock_guard lock(Guard());
    return Shared()[static_cast<int>(family)][slot];
}

FamilyColours MultColorTable::Colours() {
    std::lock_guard lock(Guard());
    return Shared();
}

void MultColorTable::SetColours(const FamilyColours& colours) {
    std::lock_guard lock(Guard());
    Shared() = colours;
}

std::string MultColorTable::ValueName(CurveFamily family, int slot) {
    return std::string(kFamilyNames[static_cast<int>(family)]) + " Color #" + std::to_string(slot + 1);
}

void MultColorTable::LoadColours(platform::SettingsStore& store) {
    FamilyColours colours = kDefaults;
    platform::YRegistry reg(store);
    if (reg.Open(platform::SettingsSection(kMultiGraphColorsSection), false)) {
        const auto read = [&](int f, int slot) {
            std::int32_t v = 0;
            if (!reg.ReadInt(ValueName(CurveFamily(f), slot), v)) return false;
            // Only the low 24 bits of the stored integer are kept.
            colours[f][slot] = static_cast<ColourRef>(v) & 0x00FFFFFFu;
            return true;
        };
        // Reads in slot-major order over the families before H4. The first absent value ends this
        // pass; values already read are kept and the rest stay at their defaults.
        bool missing = false;
        for (int slot = 0; slot < kColourSlots && !missing; ++slot)
            for (int f = 0; f < kFirstFamilies && !missing; ++f) missing = !read(f, slot);
        // H4 and H5 are read one by one, and each absent value leaves its default.
        for (int f = kFirstFamilies; f < kCurveFamilyCount; ++f)
            for (int slot = 0; slot < kColourSlots; ++slot) read(f, slot);
    }
    // Installed even when the section could not be opened, so the shared table then falls back to
    // the defaults.
    SetColours(colours);
}

bool MultColorTable::SaveColours(platform::SettingsStore& store) {
    const FamilyColours colours = Colours();
    platform::YRegistry reg(store);
    if (!reg.Open(platform::SettingsSection(kMultiGraphColorsSection), true)) return false;
    // WriteInt results are not checked; only the final Close decides the return value.
    for (int slot = 0; slot < kColourSlots; ++slot)
        for (int f = 0; f < kCurveFamilyCount; ++f)
            reg.WriteInt(ValueName(CurveFamily(f), slot), static_cast<std::int32_t>(colours[f][slot]));
    return reg.Close();
}

}  // namespace sonbex::curves
