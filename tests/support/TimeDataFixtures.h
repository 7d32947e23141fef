/*
 * Builds, in memory, the text of small time data files with known values: one in a plain column
 * layout, the others in the LAS layout. The LAS texts share one header builder that takes curve
 * definitions, column names and units as separate strings, so a caller must keep its channels in
 * the same order in these and in its data rows. Each piece gets its CR LF once, when it is made,
 * and the pieces are then joined.
 */
#pragma once

#include <iterator>
#include <string>

// Small converted time data files, as the conversion writes them (CR LF).
namespace timedata {

// Puts a CR before each LF, so the text must come with bare LFs: a text that already has CR LF
// would get a second CR.
inline std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Minutes, psig and degF: seconds, absolute bar and Celsius once loaded.
inline std::string TextFile() {
    // The rows convert to round figures: 0.5 and 1.0 minutes are 30 and 60 s, and 32, 212 and 122
    // degF are 0, 100 and 50 degrees Celsius.
    return WithCrLf("Memory Module - Data\n"
                    " ToolString: HURB - DALK\n"
                    " Connection Time: 10:20:30  15/03/2019 \n"
                    " Initial Delay: 60\n"
                    " Sampling Period:  0.066667\n"
                    "\n"
                    "\tTime      Press       Temp\n"
                    "       mins       psig       degF \n"
                    "      0.0000      14.70      32.00\n"
                    "      0.5000      29.40     212.00\n"
                    "      1.0000      14.70     122.00\n");
}

// `curves` must end in LF, since the next section title follows it directly; `columns` and `units`
// are parts of one line and carry none. Time is already in the header, so callers pass the other
// channels alone.
inline std::string LasHeader(const std::string& curves, const std::string& columns,
                             const std::string& units) {
    return WithCrLf("~VERSION INFORMATION\n"
                    " VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0\n"
                    " WRAP.                  NO:   ONE LINE PER DEPTH STEP\n"
                    "#--------------------------------------------------\n"
                    "#Original BIN File: JOB1.BIN\n"
                    "#ToolString: HURB - DALK\n"
                    "#Connection Time: 08:05:00  02/07/2021 \n"
                    "#Initial Delay: 60\n"
                    "#Sampling Period:  0.0667  seconds\n"
                    "~WELL INFORMATION BLOCK\n"
                    "#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC\n"
                    "#---------    -------------         ------------------------\n"
                    "NULL.      -999.2500             : NULL VALUE\n"
                    "COMP.ACME\t\t\t        : COMPANY NAME\n"
                    "DATE.02-07-2021                   : LOGDATE {MM-DD-YYYY}\n"
                    "~CURVE INFORMATION BLOCK\n"
                    "#MNEM.UNIT      API CODE      CURVE DESCRIPTION\n"
                    "#---------    -------------   ------------------------------\n"
                    "ELTIM.secs                    : Sample Time\n" +
                    curves +
                    "~PARAMETER INFORMATION\n"
                    "~OTHER INFORMATION SECTION\n"
                    "#WELL DATA\n"
                    "#       Time " +
                    columns + "\n~A      secs " + units + "\n");
}

// Pressure in psia, a collar locator, a rate, a supply current and a
// constant channel.
inline std::string LasFile() {
    return LasHeader("PRES.psia                     : Well Pressure\n"
                     "CCL.mV                        : Casing Collar Locator\n"
                     "RATE.rpm                      : Rotation Rate\n"
                     "HCUR.mA                       : Head Current\n"
                     "ZERO.none                     : Nothing\n",
                     "     Press        CCL      RateX      HCurr       Zero",
                     "      psia         mV        rpm         mA       none") +
           WithCrLf("        0.00     14.696     -20.00     -2.000      3.000      0.000\n"
                    "       30.00     29.392      92.50      5.000      4.000      0.000\n"
                    "       60.00     14.696      40.00      1.000      3.500      0.000\n");
}

// The sixteen channels of a DALK job as its conversion names them (four
// collar locators and their sum, three temperatures among them), `rows`
// rows 10 s apart.
inline std::string DalkJobLas(int rows) {
    // Entry c here and in `units` describe the same channel, so both lists must change together.
    const char* const names[] = {"GR",   "GRTemp", "GR-5V", "PT100", "PTemp", "Press", "HU-5V", "CCL1",
                                 "CCL2", "CCL3",   "CCL4",  "CCL",   "HVolt", "HCurr", "Temp",  "BVolt"};
    const char* const units[] = {"GAPI", "degC", "Volt", "degC", "degC", "psia", "Volt", "MOHM",
                                 "MOHM", "MOHM", "MOHM", "MOHM", "Volt", "mA",   "degC", "Volt"};
    std::string curves, columns, unitLine;
    for (size_t c = 0; c < std::size(names); ++c) {
        curves += std::string(names[c]) + "." + units[c] + " : " + names[c] + "\n";
        columns += std::string("  ") + names[c];
        unitLine += std::string("  ") + units[c];
    }
    std::string text = LasHeader(curves, columns, unitLine);
    for (int r = 0; r < rows; ++r) {
        std::string row = std::to_string(r * 10);
        // Channel c of row r is 20 + 10c plus a remainder of 0 to 10. Row 1, channel 2 gives 20 +
        // 20 + (7 + 6) % 11 = 42.
        for (size_t c = 0; c < std::size(names); ++c)
            row += " " + std::to_string(20.0 + 10.0 * double(c) + double((r * 7 + int(c) * 3) % 11));
        // The header is already converted, so the row brings its own CR LF.
        text += row + "\r\n";
    }
    return text;
}

} // namespace timedata
