// AbsolutePath: the absolute form of a path, made without asking the file
// system.
//
// A relative path is taken as below `workingFolder` (itself absolute). Empty
// and "." components are then dropped, so "./music//a.mp3" from "/home/u"
// gives "/home/u/music/a.mp3". ".." components stay as they are: whether
// "a/.." names the folder "a" is in depends on whether "a" is a link, and
// the path must keep naming the same file.
#pragma once

#include <string>
#include <string_view>

namespace tunevault {

std::string AbsolutePath(std::string_view path, std::string_view workingFolder);

}  // namespace tunevault
