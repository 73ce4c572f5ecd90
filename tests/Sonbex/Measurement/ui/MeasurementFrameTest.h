#pragma once
// A frame of the test's own with the measurement subsystem in it: stimulus
// modules from their defaults, presets in the home folder, no ALSA devices.
// The subsystem goes before the frame.

#include "../../Shell/ui/FrameTest.h"

#include "Sonbex/Measurement/ui/MeasurementSubsystem.h"

#include <memory>

namespace sonbex::test {

class MeasurementFrameTest : public FrameTest {
protected:
    void TearDown() override {
        subsystem_.reset();
        FrameTest::TearDown();
    }
    // The subsystem's options; `fastCard`: the desktop's simulated card,
    // paced by the run instead of the clock.
    measurement::MeasurementSubsystemOptions SubsystemOptions(bool fastCard = false) const {
        measurement::MeasurementSubsystemOptions m;
        m.modalDialogs = false;
        m.modulesConfig = "-";
        m.presetsFile = home_ / "SXPRESET.CFG";
        m.withAlsa = false;
        if (fastCard) m.simulatedCard.realTime = false;
        return m;
    }

    std::unique_ptr<measurement::MeasurementSubsystem> subsystem_;
};

}  // namespace sonbex::test
