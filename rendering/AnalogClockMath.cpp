/*
 * Copies the hour, minute and second angles from HandDegrees::at into the Hands struct.
 */
#include "rendering/AnalogClockMath.h"

#include "faces/HandDegrees.h"

namespace tindrel {

AnalogClockMath::Hands AnalogClockMath::handDegrees(kit::Date date, const kit::Calendar& calendar) {
    const HandDegrees d = HandDegrees::at(date, calendar);
    return {d.hour, d.minute, d.second};
}

}  // namespace tindrel
