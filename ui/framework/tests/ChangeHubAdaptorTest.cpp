#include <gtest/gtest.h>

#include <QObject>

#include "app/SceneSelection.h"
#include "core/ChangeHub.h"
#include "core/ProjectContext.h"
#include "ui/framework/ChangeHubAdaptor.h"

namespace pm::ui {
namespace {

TEST(ChangeHubAdaptor, ASelectionMadeAnywhereReachesItsListeners) {
    ProjectContext context;
    SceneSelection selection;
    selection.reset({1, 2, 3});
    ChangeHubAdaptor changes(context, &selection);
    int selected = 0;
    int refreshed = 0;
    QObject::connect(&changes, &ChangeHubAdaptor::selectionChanged, [&] { ++selected; });
    QObject::connect(&changes, &ChangeHubAdaptor::changed, [&] { ++refreshed; });

    selection.selectAll();
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(refreshed, 1);  // commands refresh their states too
    selection.selectAll();
    EXPECT_EQ(selected, 1);

    // A change batch holds back the project's changes, not the selection's.
    {
        ChangeBatch batch(context);
        selection.clear();
        EXPECT_EQ(selected, 2);
    }

    // Gone with the adaptor: no listener is left behind.
    {
        ChangeHubAdaptor second(context, &selection);
        int told = 0;
        QObject::connect(&second, &ChangeHubAdaptor::selectionChanged, [&] { ++told; });
        selection.invert();
        EXPECT_EQ(told, 1);
    }
    selection.clear();
    EXPECT_EQ(selected, 4);
}

}  // namespace
}  // namespace pm::ui
