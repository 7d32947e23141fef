#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <cmath>

using kestrin::kPi;
using kestrin::kRadToDeg;

namespace {

constexpr int kRollStations = 8;
constexpr uint8_t kEmptySlot = 255;

// Roll position 0..3 of a tool face relative to the reference tool face, both in degrees.
int RollPosition(double toolFace, double reference) {
    double d = toolFace - reference;
    if (d < 0.0)
        d += 360.0;
    if (d > 315.0)
        d -= 360.0;
    int k = 0;
    while (std::fabs(d) > 45.0) {
        d -= 90.0;
        ++k;
    }
    return k;
}

// Whether station s measures the east side of roll position k better than the current east station e:
// east is where the horizontal earth rate pushes the gyro that lies across it the most.
bool EastWins(int k, const CARTXYZ& s, const CARTXYZ& e) {
    switch (k) {
    case 0:
        return s.y >= e.y;
    case 1:
        return s.x <= e.x;
    case 2:
        return s.y <= e.y;
    default:
        return s.x >= e.x;
    }
}

} // namespace

bool CKestrin::ProcesarRollTest(ROLLTESTres* result) const {
    if (result == nullptr || m_simpleStationCount != kRollStations)
        return false;

    const ESTACIONin* st[kRollStations];
    double toolFace[kRollStations];
    for (int s = 0; s < kRollStations; ++s) {
        st[s] = &m_simpleStations[s].posA;
        double q = 0.0;
        toolFace[s] = CalcularDeviHstf(st[s]->acel, &q).toolFace * 180.0 / kPi;
    }

    // The station nearest the zero roll sets the reference; ties keep the earlier one.
    double reference = 360.0;
    for (int s = 0; s < kRollStations; ++s) {
        double folded = toolFace[s];
        while (folded > 180.0)
            folded -= 360.0;
        while (folded < -180.0)
            folded += 360.0;
        if (std::fabs(folded) < std::fabs(reference))
            reference = folded;
    }

    uint8_t east[4] = {kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    uint8_t west[4] = {kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    for (int s = 0; s < kRollStations; ++s) {
        const int k = RollPosition(toolFace[s], reference);
        if (k > 3)
            continue;
        if (east[k] == kEmptySlot) {
            east[k] = static_cast<uint8_t>(s);
        } else if (EastWins(k, st[s]->gyro, st[east[k]]->gyro)) {
            west[k] = east[k];
            east[k] = static_cast<uint8_t>(s);
        } else {
            west[k] = static_cast<uint8_t>(s);
        }
    }
    // Without two stations at every roll position the combinations below have nothing to read.
    for (int k = 0; k < 4; ++k)
        if (east[k] == kEmptySlot || west[k] == kEmptySlot)
            return false;

    double xE[4], yE[4], xW[4], yW[4];
    for (int k = 0; k < 4; ++k) {
        xE[k] = st[east[k]]->gyro.x;
        yE[k] = st[east[k]]->gyro.y;
        xW[k] = st[west[k]]->gyro.x;
        yW[k] = st[west[k]]->gyro.y;
    }

    ROLLTESTres r;
    double tempXMin = st[0]->gyroTemp.x, tempXMax = st[0]->gyroTemp.x;
    double tempYMin = st[0]->gyroTemp.y, tempYMax = st[0]->gyroTemp.y;
    for (int s = 1; s < kRollStations; ++s) {
        const CARTXYZ& t = st[s]->gyroTemp;
        if (t.x < tempXMin)
            tempXMin = t.x;
        if (t.x > tempXMax)
            tempXMax = t.x;
        if (t.y < tempYMin)
            tempYMin = t.y;
        if (t.y > tempYMax)
            tempYMax = t.y;
    }
    r.tempXMin = tempXMin;
    r.tempXMax = tempXMax;
    r.tempYMin = tempYMin;
    r.tempYMax = tempYMax;
    r.tempXMid = (tempXMin + tempXMax) / 2.0;
    r.tempYMid = (tempYMin + tempYMax) / 2.0;
    const Gyro_CAL cal = GetGyroCAL(CARTXYZ(r.tempXMid, r.tempYMid, r.tempXMid));

    // Directions of the x and y gyros in the mechanical x-y plane, from the cofactors of the gyro matrix.
    const double phi = m_latitude / 180.0 * kPi;
    const MATXYZ& m = m_gyroToMech;
    const double alphaX =
        std::atan((m.m02 * m.m21 - m.m01 * m.m22) / (m.m11 * m.m22 - m.m21 * m.m12)) * kRadToDeg;
    const double alphaY =
        std::atan((m.m20 * m.m12 - m.m10 * m.m22) / (m.m00 * m.m22 - m.m02 * m.m20)) * kRadToDeg;
    const double thetaX = reference - alphaX;
    const double thetaY = reference + alphaY;
    const double cx = std::cos(thetaX / 180.0 * kPi), sx = std::sin(thetaX / 180.0 * kPi);
    const double cy = std::cos(thetaY / 180.0 * kPi), sy = std::sin(thetaY / 180.0 * kPi);

    // East-west differences carry the horizontal earth rate, east-west sums the vertical rate and the
    // acceleration sensitivities.
    const double ax = ((xW[0] - xE[0]) - (xW[2] - xE[2])) / 4.0;
    const double bx = ((xW[1] - xE[1]) - (xW[3] - xE[3])) / 4.0;
    const double cxs = ((xW[2] + xE[2]) - (xW[0] + xE[0])) / 4.0;
    const double sxs = ((xW[1] + xE[1]) - (xW[3] + xE[3])) / 4.0;
    const double dxs = ((xW[3] + xE[3]) - (xW[1] + xE[1])) / 4.0;
    const double ay = ((yW[2] - yE[2]) - (yW[0] - yE[0])) / 4.0;
    const double by = ((yW[1] - yE[1]) - (yW[3] - yE[3])) / 4.0;
    const double cys = ((yW[2] + yE[2]) - (yW[0] + yE[0])) / 4.0;
    const double sys = ((yW[1] + yE[1]) - (yW[3] + yE[3])) / 4.0;
    const double dys = ((yW[3] + yE[3]) - (yW[1] + yE[1])) / 4.0;

    // Table order, as the report's own sums run.
    double sumX = 0.0, sumY = 0.0;
    for (int s = 0; s < kRollStations; ++s) {
        sumX += st[s]->gyro.x;
        sumY += st[s]->gyro.y;
    }
    const double w = kestrin::kEarthRate;
    r.offsetX = sumX * 0.125;
    r.offsetY = sumY * 0.125;
    r.gainX = (std::cos(phi) / (sx * ax + cx * bx)) * w;
    r.gainY = (std::cos(phi) / (cy * ay + sy * by)) * w;
    r.dxx = cx * cxs + sx * sxs + w * std::sin(phi);
    r.dxy = sx * cxs + cx * dxs;
    r.dyx = sy * sys + cy * cys;
    r.dyy = sy * cys + cy * dys + w * std::sin(phi);

    r.symXEast0 = (xE[0] + xE[2]) / 2.0;
    r.symXEast90 = (xE[1] + xE[3]) / 2.0;
    r.symXWest0 = (xW[0] + xW[2]) / 2.0;
    r.symXWest90 = (xW[1] + xW[3]) / 2.0;
    r.symYEast0 = (yE[0] + yE[2]) / 2.0;
    r.symYEast90 = (yE[1] + yE[3]) / 2.0;
    r.symYWest0 = (yW[0] + yW[2]) / 2.0;
    r.symYWest90 = (yW[1] + yW[3]) / 2.0;

    r.offsetXDiff = r.offsetX;
    r.gainXDiff = r.gainX - 1.0;
    r.dxxDiff = r.dxx - cal.gravity.coef[0];
    r.dxyDiff = r.dxy - cal.gravity.coef[1];
    r.offsetYDiff = r.offsetY;
    r.gainYDiff = r.gainY - 1.0;
    r.dyxDiff = r.dyx - cal.gravity.coef[4];
    r.dyyDiff = r.dyy - cal.gravity.coef[5];
    r.symXEastDiff = std::fabs(r.symXEast0 - r.symXEast90);
    r.symXWestDiff = std::fabs(r.symXWest0 - r.symXWest90);
    r.symYEastDiff = std::fabs(r.symYEast0 - r.symYEast90);
    r.symYWestDiff = std::fabs(r.symYWest0 - r.symYWest90);

    for (int k = 0; k < 4; ++k) {
        r.stationOrder[k] = east[k];
        r.stationOrder[4 + k] = west[k];
    }
    r.rollAngleX = thetaX;
    r.rollAngleY = thetaY;
    *result = r;
    return true;
}
