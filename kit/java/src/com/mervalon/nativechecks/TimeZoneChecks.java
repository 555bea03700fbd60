package com.mervalon.nativechecks;

import static com.mervalon.nativechecks.Report.expectEqual;

import com.mervalon.module.updater.data.core.Ostrel;
import java.util.Date;
import java.util.TimeZone;

/**
 * getTZ and isDayLight against the JVM's default time zone, which the JVM
 * takes from Windows' own setting. They differ when the JVM was told another
 * zone (-Duser.timezone, or TZ in the environment): the failure says so.
 */
final class TimeZoneChecks {
    private TimeZoneChecks() {
    }

    static void run(Report report) {
        TimeZone zone = TimeZone.getDefault();
        String where = " (the JVM's zone is " + zone.getID()
                + (System.getenv("TZ") != null ? ", TZ=" + System.getenv("TZ") + " is set" : "") + ")";
        report.note("time zone: " + zone.getID());
        report.run("timezone.getTZ", () -> {
            long now = System.currentTimeMillis();
            expectEqual((long) zone.getOffset(now), Ostrel.getTZ(), "getTZ() in ms" + where);
        });
        report.run("timezone.isDayLight", () -> {
            Date now = new Date();
            expectEqual(zone.inDaylightTime(now), Ostrel.isDayLight(), "isDayLight()" + where);
        });
    }
}
