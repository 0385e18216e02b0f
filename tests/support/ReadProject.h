#pragma once

#include "app/Project.h"

#include <gtest/gtest.h>

#include <QString>
#include <memory>

// The project file read into a tree of its own, as the edition in force reads it.
inline std::unique_ptr<TProjectTree> ReadProject(const QString& path)
{
    auto project = std::make_unique<TProjectTree>();
    project->Logging = nullptr;
    project->SetFileName(path);
    EXPECT_TRUE(project->LoadFromFile()) << path.toStdString();
    return project;
}
