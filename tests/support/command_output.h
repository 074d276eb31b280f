/*
 * What a shell command prints, and text cut into lines: the tests' way of
 * asking separate programs (xmllint, xclip, xdotool, dpkg-deb, ...).
 */
#ifndef PENTARI_TEST_COMMAND_OUTPUT_H
#define PENTARI_TEST_COMMAND_OUTPUT_H

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

/* Standard output of a command run by the shell; "" when it cannot start. */
inline std::string shell_output(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

#endif
