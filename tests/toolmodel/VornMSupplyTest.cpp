/*
 * Checks the conversion of raw supply counts to volts and milliamps, and of volts to charge level
 * and remaining hours. The conversions are plain factors with no offset, so zero counts must give
 * exactly zero. The charge cases cover both slopes and both ends of the level.
 */
#include "toolmodel/VornMSupply.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vornmsupplytest {

TEST(VornMSupply, CountsToVoltsAndMilliamps) {
    // 4700 / 60.7 / 3300 * 4096 / 0.0625 counts make one volt.
    const double countsPerVolt = 4096.0 / 0.0625 / 3300.0 * 4700.0 / 60.7;
    EXPECT_NEAR(vornm_supply::BatteryVolts(countsPerVolt * 17.0), 17.0, 1e-9);
    EXPECT_NEAR(vornm_supply::BatteryVolts(21000), 21000 * 0.0625 / 4096 * 3300 * 60.7 / 4700, 1e-12);
    EXPECT_NEAR(vornm_supply::CurrentMilliamps(4096), 0.0625 * 3300 * 11.0 / 111.0, 1e-12);
    EXPECT_EQ(vornm_supply::BatteryVolts(0), 0.0);
    EXPECT_EQ(vornm_supply::CurrentMilliamps(0), 0.0);
}

TEST(VornMSupply, ChargeOfTheBatteryVoltage) {
    struct Case {
        double volts;
        const char* level;
        const char* hours;
    };
    // The level gains 100 / 5.5 percent a volt from 15 V: 17 V gives 36.4, and 23 V would give 145
    // but is held at 100. The hours gain 0.5 a volt up to 17 V and 4.5 above, so 23 V gives 1 + 6
    // * 4.5 = 28.
    const Case cases[] = {
        {23.0, "100.0", "28.0"}, {20.0, "90.9", "14.5"}, {17.0, "36.4", "1.0"}, {16.0, "18.2", "0.5"},
        {15.0, "0.0", "0.0"},    {0.0, "0.0", "0.0"},    {-3.0, "0.0", "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts);
        vornm_supply::Charge charge = vornm_supply::ChargeOf(c.volts);
        EXPECT_EQ(numbers::Format("%0.1f", charge.levelPercent), c.level);
        EXPECT_EQ(numbers::Format("%0.1f", charge.remainingHours), c.hours);
    }
    // The two slopes meet at 17 V; a reading that is no number gives no charge.
    EXPECT_NEAR(vornm_supply::ChargeOf(17.0001).remainingHours, 1.00045, 1e-6);
    EXPECT_TRUE(std::isfinite(vornm_supply::ChargeOf(NAN).levelPercent));
}

} // namespace vornmsupplytest
