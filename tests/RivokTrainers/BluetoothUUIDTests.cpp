#include "RivokTrainers/BluetoothUUID.hpp"

#include <gtest/gtest.h>

namespace rivok {

TEST(BluetoothUUID, CaseFoldsButKeepsShortAndLongFormsApart) {
  const BluetoothUUID lower("2ad2"), upper = "2AD2";
  EXPECT_EQ(lower, upper);
  EXPECT_EQ(std::hash<BluetoothUUID>{}(lower), std::hash<BluetoothUUID>{}(upper));
  EXPECT_EQ(lower.description(), "2AD2");
  EXPECT_NE(BluetoothUUID("00002ad2-0000-1000-8000-00805f9b34fb"), upper);
  EXPECT_EQ(BluetoothUUID("00002ad2-0000-1000-8000-00805f9b34fb").uuidString(),
            "00002AD2-0000-1000-8000-00805F9B34FB");
}

}  // namespace rivok
