/*
 * Checks the lookup of a printer by its driver on two kinds of list: one built by default, which
 * finds nothing in the sandbox, and one given its name and driver pairs directly. The lookup
 * returns whether it matched and hands the printer's name back through its second argument, which
 * a miss must leave as it was.
 */
#include <gtest/gtest.h>

#include "foundation/services/utPrinterList.h"
#include "testsupport/TestEnvironment.h"

// The sandbox points the print server at a socket nobody listens on.
TEST(utPrinterList, WithoutAPrintServerThereAreNoPrinters)
{
    // Cleared first, so that the last check counts only message boxes raised by this test.
    testsupport::Messages().Clear();
    const utPrinterList printers;
    EXPECT_TRUE(printers.GetPrinters().empty());
    std::string name = "unchanged";
    EXPECT_FALSE(printers.FindPrinterByDriver("", name));
    EXPECT_FALSE(printers.FindPrinterByDriver("Any Driver", name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(utPrinterList, FindsTheDriverByItsExactName)
{
    // Router-B is given before Router-A, so a lookup that took the first match in the given order
    // would fail below.
    const utPrinterList printers({{"Office", "Laser 5000"}, {"Router-B", "Plotter 2"}, {"Router-A", "Plotter 2"}});
    struct Case {
        const char* driver;
        bool found;
        const char* printer;
    } cases[] = {
        {"Laser 5000", true, "Office"}, {"Plotter 2", true, "Router-A"}, // several share the driver: the first by name
        {"laser 5000", false, "none"},                                   // case counts
        {"Laser", false, "none"},       {"Laser 5000 ", false, "none"},  {"", false, "none"},
    };
    for (const Case& c : cases) {
        std::string name = "none";
        EXPECT_EQ(printers.FindPrinterByDriver(c.driver, name), c.found) << c.driver;
        EXPECT_EQ(name, c.printer) << c.driver;
    }
}
