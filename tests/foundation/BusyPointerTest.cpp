/*
 * Checks that nested BusyPointer holders record a single busy change, that release may be called
 * twice, and that releasing ends the busy state before the holder's scope closes, using a recorder
 * of pointer changes.
 */
#include "foundation/BusyPointer.h"

#include <optional>

#include <gtest/gtest.h>

#include "support/PointerRecorder.h"

TEST(BusyPointer, NestedHoldersChangeThePointerOnceAndReleaseEarly)
{
    RecordingPrompter prompter;
    PointerRecorder pointer(prompter);
    {
        BusyPointer outer;
        std::optional<BusyPointer> inner(std::in_place);
        // A second release and the destruction of the inner holder add nothing to the recorded
        // changes.
        inner->release();
        inner->release();
        inner.reset();
        EXPECT_EQ(pointer.changes, QStringList{QStringLiteral("busy@0")});
        outer.release();
        EXPECT_EQ(pointer.changes, (QStringList{QStringLiteral("busy@0"), QStringLiteral("idle@0")}));
        Prompt::message(QStringLiteral("after the work"));
    }
    BusyPointer again;
    // Once Prompt::message has run, a new holder's entry ends in @1 rather than @0.
    EXPECT_EQ(pointer.changes.last(), QStringLiteral("busy@1"));
}
