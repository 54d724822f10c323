<?xml version="1.0" encoding="UTF-8"?>
<!-- Shows a sitemap file written by Quarrimondel as a page: a sitemap part as a table of its
     addresses, a sitemap index as a list of its parts. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:sm="http://www.sitemaps.org/schemas/sitemap/0.9"
    exclude-result-prefixes="sm">

  <xsl:output method="html" encoding="UTF-8" indent="yes"
      doctype-public="-//W3C//DTD HTML 4.01//EN"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>
          <xsl:choose>
            <xsl:when test="sm:sitemapindex">Sitemap index</xsl:when>
            <xsl:otherwise>Sitemap</xsl:otherwise>
          </xsl:choose>
        </title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 13px; margin: 1.5em; color: #222; }
          h1 { font-size: 18px; }
          table { border-collapse: collapse; }
          th, td { padding: 3px 10px; text-align: left; border-bottom: 1px solid #ddd; }
          th { background: #eef; }
          tr:nth-child(even) td { background: #f8f8f8; }
          a { color: #1a4f9c; text-decoration: none; }
          a:hover { text-decoration: underline; }
          .count { color: #666; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="sm:urlset | sm:sitemapindex"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="sm:urlset">
    <h1>Sitemap</h1>
    <p class="count"><xsl:value-of select="count(sm:url)"/> URLs</p>
    <table>
      <tr>
        <th>#</th>
        <th>Address</th>
        <th>Last change</th>
        <th>Change frequency</th>
        <th>Priority</th>
      </tr>
      <xsl:for-each select="sm:url">
        <tr>
          <td class="count"><xsl:value-of select="position()"/></td>
          <td><a href="{sm:loc}"><xsl:value-of select="sm:loc"/></a></td>
          <td><xsl:value-of select="sm:lastmod"/></td>
          <td><xsl:value-of select="sm:changefreq"/></td>
          <td><xsl:value-of select="sm:priority"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="sm:sitemapindex">
    <h1>Sitemap index</h1>
    <p class="count"><xsl:value-of select="count(sm:sitemap)"/> sitemap files</p>
    <ol>
      <xsl:for-each select="sm:sitemap">
        <li>
          <a href="{sm:loc}"><xsl:value-of select="sm:loc"/></a>
          <xsl:if test="sm:lastmod">
            <span class="count"> (<xsl:value-of select="sm:lastmod"/>)</span>
          </xsl:if>
        </li>
      </xsl:for-each>
    </ol>
  </xsl:template>

</xsl:stylesheet>
